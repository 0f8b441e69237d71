#include "finishing/signingscript.h"

#include "finishing/pythonliteral.h"

#include <QHash>
#include <QLocale>

#include <cmath>

namespace {

// The script, with @@NAME@@ where a value goes. Each marker is replaced
// exactly once, in a single pass, so an inserted value is never scanned for
// markers itself.
const char kTemplate[] = R"PY(import sys
import os
import traceback
import datetime
import warnings

warnings.filterwarnings("ignore")

log_path = @@LOG_PATH@@
log_file = open(log_path, 'w', encoding='utf-8')


def log(message):
    print(message, flush=True)
    log_file.write(f"{message}\n")
    log_file.flush()


try:
    try:
        import urllib3
        urllib3.disable_warnings()
    except Exception:
        pass
    from pyhanko.sign import signers, fields
    from pyhanko.sign.signers import SimpleSigner
    from pyhanko.pdf_utils.incremental_writer import IncrementalPdfFileWriter
    from pyhanko.pdf_utils.reader import PdfFileReader
    from pyhanko.pdf_utils.images import PdfImage
    from pyhanko.pdf_utils import generic, layout
    from pyhanko.pdf_utils.content import ResourceType
    from pyhanko.stamp import StaticContentStamp, StaticStampStyle
    from PIL import Image, ImageChops
    try:
        from importlib.metadata import version as package_version
        log(f"pyHanko 版本: {package_version('pyhanko')}")
    except Exception:
        log("无法获取 pyHanko 版本")
    log("pyHanko 和 pypdf 库导入成功")
except ImportError as e:
    # 签名脚本不自行安装库：环境检测已负责安装，这里只报告并退出
    log(f"导入库失败: {e}")
    log("请检查Python环境并手动安装：pip3 install pyhanko pypdf pillow")
    sys.exit(1)

pdf_path = @@PDF_PATH@@
pfx_path = @@PFX_PATH@@
output_path = @@OUTPUT_PATH@@
page_number = @@PAGE_INDEX@@  # pyHanko 页码从0开始
x_pos = @@X_POS@@
y_pos = @@Y_POS@@
seal_width = @@SEAL_WIDTH@@
seal_height = @@SEAL_HEIGHT@@
pfx_password = os.environ.get(@@PFX_PASSWORD_VARIABLE@@, "")
seal_image_path = @@SEAL_IMAGE_PATH@@
rotation = @@ROTATION@@  # 旋转角度（度）
is_center = @@IS_CENTER@@
page_width = @@PAGE_WIDTH@@  # 页面显示尺寸（裁剪框，已按 /Rotate 转动）
page_height = @@PAGE_HEIGHT@@
page_rotation = @@PAGE_ROTATION@@  # 页面的 /Rotate，外观图片反向转动后显示为正
center_x = @@CENTER_X@@  # 显示坐标（点，左下角为原点）
center_y = @@CENTER_Y@@
sig_x = @@SIG_X@@  # 签名框左下角，显示坐标，已限制在页面内
sig_y = @@SIG_Y@@
sig_box = @@SIG_BOX@@  # 签名框，页面用户空间 (x1, y1, x2, y2)
work_dir = @@WORK_DIR@@  # 私有临时文件夹，存放处理后的印章图片

log(f"PDF路径: {pdf_path}")
log(f"PFX路径: {pfx_path}")
log(f"输出路径: {output_path}")
log(f"印章图片路径: {seal_image_path}")
log(f"页面: {page_number}, 位置: ({x_pos}, {y_pos}), 旋转: {rotation}度")
log(f"PFX密码长度: {len(pfx_password)}")

temp_image_path = None


def remove_temp_image():
    if temp_image_path and os.path.exists(temp_image_path):
        try:
            os.remove(temp_image_path)
            log(f"已删除临时印章图片: {temp_image_path}")
        except Exception as e:
            log(f"清理临时印章图片失败: {e}")


try:
    if not os.path.exists(pdf_path):
        log(f"PDF文件不存在: {pdf_path}")
        sys.exit(1)
    if not os.path.exists(pfx_path):
        log(f"PFX文件不存在: {pfx_path}")
        sys.exit(1)

    log("开始读取PFX文件")
    with open(pfx_path, 'rb') as f:
        pfx_data = f.read()
    log(f"PFX文件大小: {len(pfx_data)} bytes")
    log("开始加载PFX签名者")
    try:
        signer = SimpleSigner.load_pkcs12(pfx_file=pfx_path, passphrase=pfx_password.encode('utf-8'))
        if signer is None:
            raise ValueError("无法从PFX文件加载证书和私钥（密码错误或文件损坏）")
        log("PFX签名者加载成功")
        log(f"证书主题: {signer.signing_cert.subject.human_friendly}")
    except Exception as e:
        log(f"PFX加载失败: {e}")
        log(f"PFX加载错误详情: {traceback.format_exc()}")
        sys.exit(1)

    log("开始读取PDF文件")
    log(f"PDF数据大小: {os.path.getsize(pdf_path)} bytes")
    owner_password = os.environ.get(@@OWNER_PASSWORD_VARIABLE@@, "")
    if owner_password:
        log("PDF有密码，使用密码打开")
    else:
        log("PDF无密码")
    log(f"页面尺寸: {page_width} x {page_height}")

    stamp_style = None
    if seal_image_path and os.path.exists(seal_image_path):
        log(f"加载印章图片: {seal_image_path}")
        try:
            image = Image.open(seal_image_path).convert("RGBA")
            red, green, blue, _ = image.split()
            white = ImageChops.multiply(
                ImageChops.multiply(red.point(lambda v: 255 if v > 240 else 0),
                                    green.point(lambda v: 255 if v > 240 else 0)),
                blue.point(lambda v: 255 if v > 240 else 0))
            image.paste((255, 255, 255, 0), mask=white)
            log("已处理印章透明背景")
            if rotation != 0:
                log(f"应用旋转: {rotation}度")
                # 正角度为逆时针，与盖章绘制一致
                image = image.rotate(rotation, resample=Image.BICUBIC, expand=False)
            if page_rotation:
                # 页面显示时顺时针转动 page_rotation 度，外观先逆时针转回
                image = image.rotate(page_rotation, expand=True)
            temp_image_path = os.path.join(work_dir, "seal_appearance.png")
            image.save(temp_image_path, "PNG")
            log(f"处理后的印章图片保存到: {temp_image_path}")
            seal_image = PdfImage(temp_image_path)
            stamp_style = StaticStampStyle(background=seal_image, border_width=0)
            log("印章图片加载成功（已处理背景融合）")
        except Exception as e:
            log(f"加载印章图片失败: {e}")
            log("将使用默认签名外观")
            stamp_style = None
    else:
        log(f"印章图片不存在: {seal_image_path}")

    if is_center:
        log("坐标类型: 中心坐标")
        log(f"中心点: ({center_x}, {center_y})")
    else:
        log("坐标类型: 左上角坐标")
        log(f"左上角: ({center_x}, {center_y})")
    log(f"签名框左下角: ({sig_x}, {sig_y})")
    log(f"签名框: ({sig_x}, {sig_y}, {sig_x + seal_width}, {sig_y + seal_height})")
    log(f"签名框（页面坐标）: {sig_box}")
    log(f"印章尺寸: {seal_width} x {seal_height}")

    field_name = f"Signature_{page_number}_{int(x_pos)}_{int(y_pos)}"
    log("开始创建PDF签名...")

    with open(pdf_path, 'rb') as input_file:
        reader = PdfFileReader(input_file, strict=False)
        if reader.encrypted:
            log("使用密码打开加密PDF文件...")
            auth_result = reader.decrypt(owner_password)
            log(f"PDF解密成功，认证结果: {auth_result.status}")
        writer = IncrementalPdfFileWriter(input_file, prev=reader, strict=False)
        page_count = int(reader.root['/Pages']['/Count'])
        if page_number < 0 or page_number >= page_count:
            raise ValueError(f"页码超出范围: {page_number}（共 {page_count} 页）")
        # 同名签名域已签过时不能再签：加序号，保证每个位置都有自己的签名域
        existing_names = {name for name, _, _ in fields.enumerate_sig_fields(reader)}
        base_name = field_name
        suffix = 2
        while field_name in existing_names:
            field_name = f"{base_name}_{suffix}"
            suffix += 1
        if field_name != base_name:
            log(f"签名域 {base_name} 已存在，改用: {field_name}")

        fields.append_signature_field(
            writer,
            fields.SigFieldSpec(sig_field_name=field_name, on_page=page_number, box=sig_box),
        )

        signature_meta = signers.PdfSignatureMetadata(
            field_name=field_name,
            location="China",
            reason="我是该文档拥有者",
        )

        if stamp_style is not None:
            log("设置签名外观为印章图片")
            try:
                class MultiplyStamp(StaticContentStamp):
                    def _render_background(self):
                        background = self.style.background
                        background.set_writer(self.writer)
                        background_content = background.render()
                        background_box = background.box
                        if background_box.width_defined and background_box.height_defined:
                            scale = max(self.box.width / background_box.width,
                                        self.box.height / background_box.height)
                            x_offset = (self.box.width - background_box.width * scale) / 2
                            y_offset = (self.box.height - background_box.height * scale) / 2
                        else:
                            scale, x_offset, y_offset = 1, 0, 0
                        opacity = generic.FloatObject(self.style.background_opacity)
                        self.set_resource(
                            category=ResourceType.EXT_G_STATE,
                            name=generic.pdf_name('/BackgroundGS'),
                            value=generic.DictionaryObject({
                                generic.pdf_name('/CA'): opacity,
                                generic.pdf_name('/ca'): opacity,
                                generic.pdf_name('/BM'): generic.pdf_name('/Multiply'),
                            }),
                        )
                        self.import_resources(background.resources)
                        positioning = layout.Positioning(
                            x_pos=x_offset, y_pos=y_offset, x_scale=scale, y_scale=scale)
                        return b'q /BackgroundGS gs %s %s Q' % (positioning.as_cm(), background_content)

                class MultiplyStampStyle(StaticStampStyle):
                    def create_stamp(self, writer, box, text_params):
                        return MultiplyStamp(writer=writer, style=self, box=box)

                stamp_style = MultiplyStampStyle(background=seal_image, border_width=0)
                log("已设置自定义Multiply混合模式签名外观")
            except Exception as e:
                log(f"设置Multiply混合模式失败: {e}，使用普通样式")

        pdf_signer = signers.PdfSigner(signature_meta, signer=signer, stamp_style=stamp_style)
        with open(output_path, 'wb') as output_file:
            pdf_signer.sign_pdf(writer, output=output_file)

    log("签名完成")
    log(f"签名后PDF大小: {os.path.getsize(output_path)} bytes")
    log(f"签名后PDF已保存到: {output_path}")
    log("pyHanko 签名成功")
    remove_temp_image()
    sys.exit(0)
except SystemExit:
    remove_temp_image()
    raise
except Exception as e:
    log(f"签名失败: {e}")
    log(f"错误详情: {traceback.format_exc()}")
    remove_temp_image()
    try:
        if os.path.exists(output_path):
            os.remove(output_path)
    except Exception:
        pass
    sys.exit(1)
)PY";

QString boolLiteral(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString fillTemplate(const QString &text, const QHash<QString, QString> &values)
{
    const QString marker = QStringLiteral("@@");
    QString result;
    result.reserve(text.size() + 1024);
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(marker, from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(marker, open + marker.size());
        if (close < 0)
            break;
        const QString name = text.mid(open + marker.size(), close - open - marker.size());
        result += QStringView(text).mid(from, open - from);
        result += values.value(name);
        from = close + marker.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

} // namespace

QString pythonFloatLiteral(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.0");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString buildSigningScript(const SigningScriptInput &input)
{
    const SignatureBox &box = input.box;
    const QRectF &user = box.userBox;
    const QHash<QString, QString> values{
        {QStringLiteral("LOG_PATH"), pythonStringLiteral(input.logPath)},
        {QStringLiteral("PDF_PATH"), pythonStringLiteral(input.pdfPath)},
        {QStringLiteral("PFX_PATH"), pythonStringLiteral(input.certificatePath)},
        {QStringLiteral("OUTPUT_PATH"), pythonStringLiteral(input.outputPath)},
        {QStringLiteral("PAGE_INDEX"), QString::number(input.position.page - 1)},
        {QStringLiteral("X_POS"), pythonFloatLiteral(input.position.x)},
        {QStringLiteral("Y_POS"), pythonFloatLiteral(input.position.y)},
        {QStringLiteral("SEAL_WIDTH"), pythonFloatLiteral(input.sealWidth)},
        {QStringLiteral("SEAL_HEIGHT"), pythonFloatLiteral(input.sealHeight)},
        {QStringLiteral("PFX_PASSWORD_VARIABLE"),
         pythonStringLiteral(QLatin1String(kCertificatePasswordVariable))},
        {QStringLiteral("OWNER_PASSWORD_VARIABLE"),
         pythonStringLiteral(QLatin1String(kOwnerPasswordVariable))},
        {QStringLiteral("SEAL_IMAGE_PATH"), pythonStringLiteral(input.sealImagePath)},
        {QStringLiteral("ROTATION"), pythonFloatLiteral(input.position.rotation)},
        {QStringLiteral("IS_CENTER"), boolLiteral(input.position.isCenter)},
        {QStringLiteral("PAGE_WIDTH"), pythonFloatLiteral(box.pageSize.width())},
        {QStringLiteral("PAGE_HEIGHT"), pythonFloatLiteral(box.pageSize.height())},
        {QStringLiteral("PAGE_ROTATION"), QString::number(box.pageRotation)},
        {QStringLiteral("CENTER_X"), pythonFloatLiteral(box.anchor.x())},
        {QStringLiteral("CENTER_Y"), pythonFloatLiteral(box.anchor.y())},
        {QStringLiteral("SIG_X"), pythonFloatLiteral(box.displayBox.x())},
        {QStringLiteral("SIG_Y"), pythonFloatLiteral(box.displayBox.y())},
        {QStringLiteral("SIG_BOX"), QStringLiteral("(%1, %2, %3, %4)")
                                        .arg(pythonFloatLiteral(user.left()),
                                             pythonFloatLiteral(user.top()),
                                             pythonFloatLiteral(user.right()),
                                             pythonFloatLiteral(user.bottom()))},
        {QStringLiteral("WORK_DIR"), pythonStringLiteral(input.workFolder)},
    };
    return fillTemplate(QString::fromUtf8(kTemplate), values);
}
