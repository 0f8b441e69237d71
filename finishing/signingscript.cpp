/*
 * Produces the two things a signing run gives the Python interpreter: the fixed script text, and
 * the JSON job that the script loads from its single argument. signingJobJson() flattens each
 * SigningPositionJob into one object, and its key names must match the keys the script reads, so
 * renaming a key on only one side breaks the run. The script handles the positions array in order
 * and feeds each successful output to the next one, so the array order is the signing order.
 * Within one interpreter run it reuses loaded signers, parsed private keys and processed seal
 * images across positions.
 */
#include "finishing/signingscript.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// JSON has no literal for NaN or infinity, so every double goes through this before insertion. A
// non-finite value reaches the script as 0 rather than as something it cannot use as a number.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

// The script, with @@NAME@@ where a value goes. Each marker is replaced
// exactly once, in a single pass, so an inserted value is never scanned for
// markers itself.
const char kScript[] = R"PY(import sys
import os
import io
import json
import traceback
import datetime
import warnings

warnings.filterwarnings("ignore")

PRIVATE_FLAGS = os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW


def open_new(path, mode):
    # 只创建新文件（不跟随符号链接，不覆盖已有文件），权限 0600
    return os.fdopen(os.open(path, PRIVATE_FLAGS, 0o600), mode)


# Every password of the job, masked wherever a line could quote it (a path
# may happen to contain one).
SECRETS = []


def masked(text):
    for secret in SECRETS:
        text = text.replace(secret, "******")
    return text


def report(kind, payload):
    payload = {key: masked(value) if isinstance(value, str) else value for key, value in payload.items()}
    print(kind + " " + json.dumps(payload, ensure_ascii=True), flush=True)


class PositionLog:
    def __init__(self, path):
        self.file = None
        try:
            self.file = open_new(path, 'w')
        except Exception as e:
            print(f"无法创建日志文件 {path}: {e}", flush=True)

    def __call__(self, message):
        message = masked(str(message))
        print(message, flush=True)
        if self.file is not None:
            self.file.write(f"{message}\n")
            self.file.flush()

    def close(self):
        if self.file is not None:
            self.file.close()


with open(sys.argv[1], 'r', encoding='utf-8') as job_file:
    job = json.load(job_file)
for variable in {job["owner_password_variable"]} | {p["pfx_password_variable"] for p in job["positions"]}:
    if os.environ.get(variable):
        SECRETS.append(os.environ[variable])

import_messages = []
import_error = None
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
        import_messages.append(f"pyHanko 版本: {package_version('pyhanko')}")
    except Exception:
        import_messages.append("无法获取 pyHanko 版本")
    import_messages.append("pyHanko 和 pypdf 库导入成功")
except ImportError as e:
    # 签名脚本不自行安装库：环境检测已负责安装，这里只报告
    import_error = e


def certificate_warnings(signer):
    found = []
    cert = signer.signing_cert
    now = datetime.datetime.now(datetime.timezone.utc)
    try:
        if cert.not_valid_after < now:
            found.append(f"证书已过期（有效期至 {cert.not_valid_after:%Y-%m-%d}）")
        if cert.not_valid_before > now:
            found.append(f"证书尚未生效（生效日期 {cert.not_valid_before:%Y-%m-%d}）")
    except Exception:
        pass
    try:
        key = cert.public_key
        if key.algorithm == 'rsa' and key.bit_size < 2048:
            found.append(f"证书使用 {key.bit_size} 位 RSA 密钥，低于 2048 位，安全性不足")
    except Exception:
        pass
    return found


signer_cache = {}


def keep_loaded_keys():
    # pyHanko turns the private key from its DER form into a key object on
    # every signature (and once more to size the signature): with RSA's
    # key checks that dominates signing several positions. The objects are
    # kept for this run of the interpreter only.
    try:
        from cryptography.hazmat.primitives import serialization
        original = serialization.load_der_private_key
        loaded = {}

        def load_once(data, password=None, *args, **kwargs):
            key = (bytes(data), password)
            if key not in loaded:
                loaded[key] = original(data, password, *args, **kwargs)
            return loaded[key]

        serialization.load_der_private_key = load_once
    except Exception:
        pass


if import_error is None:
    keep_loaded_keys()


def load_signer(log, pfx_path, password_variable):
    key = (pfx_path, password_variable)
    if key in signer_cache:
        return signer_cache[key]
    pfx_password = os.environ.get(password_variable, "")
    log("开始读取PFX文件")
    with open(pfx_path, 'rb') as f:
        pfx_data = f.read()
    log(f"PFX文件大小: {len(pfx_data)} bytes")
    log("开始加载PFX签名者")
    signer = SimpleSigner.load_pkcs12(pfx_file=pfx_path, passphrase=pfx_password.encode('utf-8'))
    if signer is None:
        raise ValueError("无法从PFX文件加载证书和私钥（密码错误或文件损坏）")
    signer_cache[key] = signer
    return signer


# Processed appearance images, one per image, rotation and page rotation:
# several positions of one seal share the work.
appearance_images = {}


def processed_appearance(log, seal_image_path, rotation, page_rotation, temp_image_path):
    key = (seal_image_path, rotation, page_rotation)
    if key in appearance_images:
        log("使用已处理的印章图片: " + appearance_images[key])
        return appearance_images[key]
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
    with open_new(temp_image_path, 'wb') as f:
        image.save(f, "PNG")
    log(f"处理后的印章图片保存到: {temp_image_path}")
    appearance_images[key] = temp_image_path
    return temp_image_path


def remove_appearance_images():
    for path in appearance_images.values():
        try:
            os.remove(path)
        except Exception:
            pass


def prepare_stamp_style(log, pos, temp_image_path):
    seal_image_path = pos["seal_image_path"]
    if not (seal_image_path and os.path.exists(seal_image_path)):
        log(f"印章图片不存在: {seal_image_path}")
        return None
    log(f"加载印章图片: {seal_image_path}")
    try:
        appearance = processed_appearance(log, seal_image_path, pos["rotation"], pos["page_rotation"],
                                          temp_image_path)
        seal_image = PdfImage(appearance)
        log("印章图片加载成功（已处理背景融合）")
    except Exception as e:
        log(f"加载印章图片失败: {e}")
        log("将使用默认签名外观")
        return None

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

        log("设置签名外观为印章图片")
        style = MultiplyStampStyle(background=seal_image, border_width=0)
        log("已设置自定义Multiply混合模式签名外观")
        return style
    except Exception as e:
        log(f"设置Multiply混合模式失败: {e}，使用普通样式")
        return StaticStampStyle(background=seal_image, border_width=0)


def sign_position(log, pos, pdf_path):
    pfx_path = pos["pfx_path"]
    output_path = pos["output_path"]
    page_number = pos["page_index"]  # pyHanko 页码从0开始
    x_pos = pos["x_pos"]
    y_pos = pos["y_pos"]
    seal_width = pos["seal_width"]
    seal_height = pos["seal_height"]
    rotation = pos["rotation"]  # 旋转角度（度）
    owner_password = os.environ.get(job["owner_password_variable"], "")

    log(f"PDF路径: {pdf_path}")
    log(f"PFX路径: {pfx_path}")
    log(f"输出路径: {output_path}")
    log(f"印章图片路径: {pos['seal_image_path']}")
    log(f"页面: {page_number}, 位置: ({x_pos}, {y_pos}), 旋转: {rotation}度")

    if not os.path.exists(pdf_path):
        raise ValueError(f"PDF文件不存在: {pdf_path}")
    if not os.path.exists(pfx_path):
        raise ValueError(f"PFX文件不存在: {pfx_path}")

    try:
        signer = load_signer(log, pfx_path, pos["pfx_password_variable"])
        log("PFX签名者加载成功")
        log(f"证书主题: {signer.signing_cert.subject.human_friendly}")
    except Exception as e:
        log(f"PFX加载失败: {e}")
        log(f"PFX加载错误详情: {traceback.format_exc()}")
        raise ValueError(f"证书无法加载（密码错误或文件损坏）: {e}")
    for text in certificate_warnings(signer):
        log(f"证书警告: {text}")
        report("TESSARO_WARNING", {"number": pos["index"] + 1, "text": text})

    log("开始读取PDF文件")
    log(f"PDF数据大小: {os.path.getsize(pdf_path)} bytes")
    if owner_password:
        log("PDF有密码，使用密码打开")
    else:
        log("PDF无密码")
    log(f"页面尺寸: {pos['page_width']} x {pos['page_height']}")

    temp_image_path = os.path.join(job["work_dir"], f"seal_appearance_{pos['index']}.png")
    stamp_style = prepare_stamp_style(log, pos, temp_image_path)
    if pos["is_center"]:
        log("坐标类型: 中心坐标")
        log(f"中心点: ({pos['center_x']}, {pos['center_y']})")
    else:
        log("坐标类型: 左上角坐标")
        log(f"左上角: ({pos['center_x']}, {pos['center_y']})")
    sig_x, sig_y = pos["sig_x"], pos["sig_y"]
    sig_box = tuple(pos["sig_box"])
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
        pdf_signer = signers.PdfSigner(signature_meta, signer=signer, stamp_style=stamp_style)
        with open_new(output_path, 'wb') as output_file:
            pdf_signer.sign_pdf(writer, output=output_file)
            output_file.flush()
            os.fsync(output_file.fileno())

    log("签名完成")
    log(f"签名后PDF大小: {os.path.getsize(output_path)} bytes")
    log(f"签名后PDF已保存到: {output_path}")
    log("pyHanko 签名成功")


current = job["input_path"]
for pos in job["positions"]:
    log = PositionLog(pos["log_path"])
    try:
        for message in import_messages:
            log(message)
        if import_error is not None:
            log(f"导入库失败: {import_error}")
            log("请检查Python环境并手动安装：pip3 install pyhanko pypdf pillow")
            raise ValueError(f"Python环境缺少签名所需的库: {import_error}")
        sign_position(log, pos, current)
        current = pos["output_path"]
        report("TESSARO_RESULT", {"number": pos["index"] + 1, "ok": True, "output": current})
    except Exception as e:
        log(f"签名失败: {e}")
        log(f"错误详情: {traceback.format_exc()}")
        try:
            if os.path.exists(pos["output_path"]):
                os.remove(pos["output_path"])
        except Exception:
            pass
        report("TESSARO_RESULT", {"number": pos["index"] + 1, "ok": False, "reason": str(e)})
    finally:
        log.close()
remove_appearance_images()
sys.exit(0)
)PY";

} // namespace

// The text is constant and holds Chinese log strings, so it is converted from UTF-8. The script
// always exits with status 0, so a caller learns each position's outcome only from its
// TESSARO_RESULT line, never from the exit code.
QString signingScript() { return QString::fromUtf8(kScript); }

// Builds the job with one object per entry of job.positions, in list order. Values are inserted as
// given; only doubles are filtered through finiteOrZero().
QByteArray signingJobJson(const SigningJob &job)
{
    QJsonArray positions;
    for (const SigningPositionJob &p : job.positions) {
        const SignatureBox &box = p.box;
        const QRectF &user = box.userBox;
        QJsonObject position;
        // The script reports this as "number" index + 1 in result and warning lines. It also names
        // the processed appearance image seal_appearance_<index>.png in work_dir, so indexes
        // should differ within a job.
        position.insert(QStringLiteral("index"), p.index);
        // The script creates this file exclusively. If it already exists, the script prints that
        // it cannot create the log and then writes that position's lines to standard output only.
        position.insert(QStringLiteral("log_path"), p.logPath);
        // Created exclusively as well, so a leftover file fails this position. On success this
        // path becomes the input of the next position. On failure the script deletes it, and the
        // next position signs the previous file again.
        position.insert(QStringLiteral("output_path"), p.outputPath);
        position.insert(QStringLiteral("pfx_path"), p.certificatePath);
        // Only the variable's name goes into the job. The script reads the password from its
        // environment, masks that value in every line it prints, and caches the loaded signer by
        // the pair (pfx_path, variable name). Two positions with the same pair load the
        // certificate once.
        position.insert(QStringLiteral("pfx_password_variable"), p.certificatePasswordVariable);
        position.insert(QStringLiteral("seal_image_path"), p.sealImagePath);
        // The 1-based page of SignaturePosition becomes the 0-based index that pyHanko expects.
        // For example, page 3 becomes 2. The script rejects an index below 0 or at or above the
        // document's page count and fails only that position.
        position.insert(QStringLiteral("page_index"), p.position.page - 1);
        // The percentages from SignaturePosition are used by the script only in log lines and in
        // the signature field name Signature_<page_index>_<int(x_pos)>_<int(y_pos)>. For example,
        // page index 0 with x 37.6 and y 80.2 gives "Signature_0_37_80". When that name already
        // exists, the script appends _2, _3 and so on until the name is free.
        position.insert(QStringLiteral("x_pos"), finiteOrZero(p.position.x));
        position.insert(QStringLiteral("y_pos"), finiteOrZero(p.position.y));
        // The script prints the seal size and derives the logged box corners from it. The widget
        // itself is placed from sig_box, not from these values.
        position.insert(QStringLiteral("seal_width"), finiteOrZero(p.sealWidth));
        position.insert(QStringLiteral("seal_height"), finiteOrZero(p.sealHeight));
        // The script turns the seal image counter-clockwise by this many degrees, with bicubic
        // resampling and the canvas size kept. Processed images are cached per (image path,
        // rotation, page rotation), so positions that repeat an angle share one file.
        position.insert(QStringLiteral("rotation"), finiteOrZero(p.position.rotation));
        // The script only uses this flag to label center_x and center_y in its log as a centre or
        // a top-left corner.
        position.insert(QStringLiteral("is_center"), p.position.isCenter);
        // Page width and height appear only in the script's log.
        position.insert(QStringLiteral("page_width"), finiteOrZero(box.pageSize.width()));
        position.insert(QStringLiteral("page_height"), finiteOrZero(box.pageSize.height()));
        // This value is inserted unfiltered. When it is non-zero, the script turns the appearance
        // image by this angle again with the canvas expanded. The intent is that a page shown
        // rotated clockwise still displays the seal at the requested angle.
        position.insert(QStringLiteral("page_rotation"), box.pageRotation);
        // The anchor is logged only, under the centre or top-left label chosen by is_center.
        position.insert(QStringLiteral("center_x"), finiteOrZero(box.anchor.x()));
        position.insert(QStringLiteral("center_y"), finiteOrZero(box.anchor.y()));
        // The display box origin is logged as the box's lower-left corner, together with
        // seal_width and seal_height. Placement does not depend on it.
        position.insert(QStringLiteral("sig_x"), finiteOrZero(box.displayBox.x()));
        position.insert(QStringLiteral("sig_y"), finiteOrZero(box.displayBox.y()));
        // QRectF's top() is y() and its bottom() is y() + height(), so a normalised userBox is
        // written with the smaller coordinates first, as (x1, y1, x2, y2). The script passes this
        // tuple unchanged as the pyHanko signature field box on the page. For example, a userBox
        // at (100, 200) of size 80 × 80 gives [100, 200, 180, 280].
        position.insert(QStringLiteral("sig_box"), QJsonArray{finiteOrZero(user.left()), finiteOrZero(user.top()),
                                                              finiteOrZero(user.right()), finiteOrZero(user.bottom())});
        positions.append(position);
    }
    QJsonObject root;
    // Only the first position reads this file. Each later position reads the output of the last
    // position that succeeded.
    root.insert(QStringLiteral("input_path"), job.inputPath);
    // Processed seal images are written here. The script deletes them after the last position,
    // whether it succeeded or failed.
    root.insert(QStringLiteral("work_dir"), job.workFolder);
    // One variable covers the whole job. For each position the script reads it to decrypt an
    // encrypted input and adds its value to the masked secrets. An unset or empty variable means
    // the input is opened without decryption.
    root.insert(QStringLiteral("owner_password_variable"), QLatin1String(kOwnerPasswordVariable));
    root.insert(QStringLiteral("positions"), positions);
    // The indentation has no effect on the script, which parses the file with json.load. It keeps
    // the job readable when inspected in the private folder.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
