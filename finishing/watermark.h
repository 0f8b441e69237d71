#pragma once

// The watermark step of the finishing chain: a text or image watermark on
// top of the pages, added in place with QPDF. Page content stays as it was
// (vector, searchable); links, annotations, outline and metadata are kept.
// The text is drawn as glyph outlines of a CJK font (no font embedded), in
// red at half opacity, centred on the page as shown and turned 45°
// clockwise; an image is a third of the page width, aspect kept, at half
// opacity, centred and turned the same way.

#include "engine/stepresult.h"
#include "finishing/watermarkoptions.h"

#include <QString>

class RunContext;

namespace Watermark {

// Writes the watermarked copy of `inputPath` to the new file `outputPath`
// (in the run's private folder). The input is opened first: an unreadable
// input fails ("无法读取原始PDF文件"); a watermark that is not configured
// is skipped ("不需要添加水印"). The pages that get it follow
// `options.frequency`. A font or image that cannot be loaded leaves the
// pages without watermark, logged, and the step Failed with that reason
// (the caller keeps its input).
// `openPassword` opens an input that has one; the output keeps the
// input's encryption, and a signed input is written as an incremental
// update (PdfIo::writeSource).
StepResult apply(const QString &inputPath, const QString &outputPath, const WatermarkOptions &options,
                 const RunContext &context, const QString &openPassword = {});

} // namespace Watermark
