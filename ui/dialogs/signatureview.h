#pragma once

#include "ui/dialogs/sheetdialog.h"

#include <QColor>
#include <QList>
#include <QSizeF>

class ColorButton;
class PenSizeButton;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class SignatureCanvas;

// "手写签名": a signature written with the mouse becomes a PNG of the chosen
// size in pixels (opaque white background) in Documents/seals, and a new
// seal of the same size in points, optionally bound to a certificate. The
// canvas shows the image at up to 3 canvas pixels per image pixel, smaller
// where 600 × 300 px would be exceeded, and always with the image's aspect,
// so the ink lands in the image where it was drawn. The stroke width is in
// image pixels.
//
// Size, pen and certificate are remembered in the settings
// ("signatureWidth", "signatureHeight" as reals, "signaturePenSize" as a
// real, "signatureCertificateId" as an integer, "signaturePenColor" as the
// colour's red, green, blue and alpha bytes) and written whenever one of
// them changes and when the dialog closes. "确定" stores the seal, says so,
// emits completed() and closes; the close button and Esc close without a
// seal.
//
// Object names: "widthSpin", "heightSpin", "certificateCombo",
// "colorButton_black|red|blue|green", "penSizeButton_1..4", "signatureCanvas",
// "clearButton", "confirmButton", "closeButton".
class SignatureView : public SheetDialog {
    Q_OBJECT
public:
    explicit SignatureView(QWidget *parent = nullptr);

    // Canvas pixels per image pixel for an image of `imageSize` pixels.
    static qreal canvasScale(const QSizeF &imageSize);

    void loadSettings();
    void saveSettings();
    // Writes the PNG and stores the seal; see the class comment.
    void saveSignature();

public slots:
    void reject() override;

private:
    void setPenColor(const QColor &color);
    void setPenSize(qreal size);
    void updateCanvasSize();
    void showFailure(const QString &message);

    QDoubleSpinBox *m_width;
    QDoubleSpinBox *m_height;
    QComboBox *m_certificate;
    qint64 m_certificateId = 0;
    QList<ColorButton *> m_colorButtons;
    QList<PenSizeButton *> m_penButtons;
    QFrame *m_canvasFrame;
    SignatureCanvas *m_canvas;
    bool m_loading = false;
};
