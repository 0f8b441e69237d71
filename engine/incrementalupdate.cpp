/*
 * Appends a PDF's changed objects after its unchanged bytes. The constructor records each object's
 * comparison text by object and generation number, and write and changedObjectCount later compare
 * the document against that record, so it must be built before any change. write finds the
 * source's last startxref with readTail and collects and sorts the changed objects. It then lays
 * them out at offsets counted from the end of the source and adds a table or stream
 * cross-reference section chained to the old one by /Prev. Finally it writes a copy of the source
 * followed by this text to a new file.
 */
#include "engine/incrementalupdate.h"

#include "platform/safefile.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QFile>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

// The text an object is compared by: a dictionary or array as written
// (references as "n g R"), a stream by its dictionary.
std::string objectText(QPDFObjectHandle object)
{
    // A stream is compared by its dictionary alone, so a change made only to its data leaves the
    // text equal and keeps the object out of the update.
    if (object.isStream())
        return "stream " + object.getDict().unparse();
    return object.unparseResolved();
}

// The object as it goes into the update, between "n g obj" and "endobj".
std::string objectBody(QPDFObjectHandle object)
{
    if (!object.isStream())
        return object.unparseResolved();
    // The raw data still carry the /Filter its dictionary names, so the copied dictionary stays
    // valid for them; /Length is rewritten from the real byte count on a shallow copy, leaving the
    // document's own dictionary untouched.
    const std::shared_ptr<Buffer> data = object.getRawStreamData();
    QPDFObjectHandle dict = object.getDict().shallowCopy();
    dict.replaceKey("/Length", QPDFObjectHandle::newInteger(qlonglong(data->getSize())));
    std::string body = dict.unparse();
    body += "\nstream\n";
    body.append(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
    body += "\nendstream";
    return body;
}

// What write needs from the source's end: fileSize is where the update begins, lastXref becomes
// /Prev, xrefIsStream picks the section kind, and endsWithNewline decides whether a separating
// newline is needed.
struct Tail {
    qint64 fileSize = 0;
    qint64 lastXref = -1;      // the value after the last "startxref"
    bool xrefIsStream = false; // the section there is a stream, not a table
    bool endsWithNewline = false;
};

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// Finds the last "startxref" of the file (scanning back from the end in
// chunks: padding after the end marker may be long) and what it points to.
std::optional<Tail> readTail(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    Tail tail;
    tail.fileSize = file.size();
    if (tail.fileSize == 0) {
        *error = QStringLiteral("文件为空");
        return std::nullopt;
    }
    // If the last byte is not an end of line, write starts the update with '\n' so that its first
    // "n g obj" stands on a line of its own.
    file.seek(tail.fileSize - 1);
    const QByteArray lastByte = file.read(1);
    const char last = lastByte.isEmpty() ? 0 : lastByte.front();
    tail.endsWithNewline = last == '\n' || last == '\r';

    constexpr qint64 kChunk = 64 * 1024;
    const QByteArray keyword("startxref");
    qint64 end = tail.fileSize;
    // Each pass reads from start up to end plus the keyword's 9 bytes, clipped to the file, so
    // chunks overlap, and the first hit counting from the end is the file's last keyword. For a
    // 100000-byte file the passes read bytes 34464 to 99999, then 0 to 34472.
    while (end > 0 && tail.lastXref < 0) {
        const qint64 start = std::max<qint64>(0, end - kChunk);
        file.seek(start);
        // Overlap so that a keyword across two chunks is found.
        const QByteArray chunk = file.read(std::min(tail.fileSize, end + qint64(keyword.size())) - start);
        const qsizetype at = chunk.lastIndexOf(keyword);
        if (at >= 0) {
            file.seek(start + at + keyword.size());
            const QByteArray after = file.read(64);
            qsizetype i = 0;
            while (i < after.size() && isSpace(after[i]))
                ++i;
            // Only the digits right after the white space count; no digits gives an empty text
            // that toLongLong rejects, and an offset outside the file is refused too.
            qsizetype digits = i;
            while (digits < after.size() && after[digits] >= '0' && after[digits] <= '9')
                ++digits;
            bool ok = false;
            const qint64 offset = after.mid(i, digits - i).toLongLong(&ok);
            if (!ok || offset < 0 || offset >= tail.fileSize) {
                *error = QStringLiteral("文件末尾的交叉引用位置无效");
                return std::nullopt;
            }
            tail.lastXref = offset;
        }
        end = start;
    }
    if (tail.lastXref < 0) {
        *error = QStringLiteral("文件中找不到交叉引用位置（startxref）");
        return std::nullopt;
    }
    file.seek(tail.lastXref);
    QByteArray head = file.read(32);
    qsizetype i = 0;
    while (i < head.size() && isSpace(head[i]))
        ++i;
    // Anything at that offset other than the "xref" keyword is taken to be a cross-reference
    // stream object.
    tail.xrefIsStream = !head.mid(i).startsWith("xref");
    return tail;
}

// Copies the whole of `sourcePath` to `fd`.
bool copyBytes(const QString &sourcePath, int fd, QString *error)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    // An empty read before the end is a read error rather than the end of the file, so it is
    // reported instead of looping.
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && !source.atEnd()) {
            *error = source.errorString();
            return false;
        }
        if (!SafeFile::writeAll(fd, chunk.constData(), chunk.size(), error))
            return false;
    }
    return true;
}

// One 20-byte table entry: a 10-digit offset, a 5-digit generation, "n" for in use, and CR LF.
// Offset 1234 with generation 0 gives "0000001234 00000 n\r\n".
QByteArray tableEntry(qint64 offset, int generation)
{
    return QByteArray::number(offset).rightJustified(10, '0') + ' ' +
           QByteArray::number(generation).rightJustified(5, '0') + " n\r\n";
}

// Runs of consecutive object numbers: [(first, count), ...].
std::vector<std::pair<int, int>> runsOf(const std::vector<int> &ids)
{
    // Expects ascending numbers: [3, 4, 5, 9] gives [(3, 3), (9, 1)], one subsection each.
    std::vector<std::pair<int, int>> runs;
    for (int id : ids) {
        if (!runs.empty() && runs.back().first + runs.back().second == id)
            ++runs.back().second;
        else
            runs.emplace_back(id, 1);
    }
    return runs;
}

} // namespace

IncrementalUpdate::IncrementalUpdate(QPDF &pdf, QString sourcePath) : m_pdf(pdf), m_sourcePath(std::move(sourcePath))
{
    // If the document cannot be enumerated, m_error is set, and write then fails with that text
    // before reading the file.
    try {
        for (QPDFObjectHandle object : m_pdf.getAllObjects()) {
            const QPDFObjGen id = object.getObjGen();
            m_maxObjectId = std::max(m_maxObjectId, id.getObj());
            m_before.emplace(id, objectText(object));
        }
    } catch (const std::exception &e) {
        m_error = QString::fromStdString(e.what());
    }
}

int IncrementalUpdate::changedObjectCount() const
{
    int count = 0;
    try {
        for (QPDFObjectHandle object : m_pdf.getAllObjects()) {
            const auto before = m_before.find(object.getObjGen());
            if (before == m_before.end() || before->second != objectText(object))
                ++count;
        }
    } catch (const std::exception &) {
        return -1;
    }
    return count;
}

bool IncrementalUpdate::write(const QString &outputPath, QString *errorOut) const
{
    QString error = m_error;
    // Closes and removes the output only when it was opened (fd >= 0); every failure path goes
    // through here so that errorOut receives the current error text.
    const auto fail = [&](int fd) {
        if (fd >= 0) {
            SafeFile::syncAndClose(fd, nullptr);
            QFile::remove(outputPath);
        }
        if (errorOut)
            *errorOut = error;
        return false;
    };
    if (!error.isEmpty())
        return fail(-1);
    if (m_pdf.isEncrypted()) {
        error = QStringLiteral("加密文件不能以增量更新方式保存");
        return fail(-1);
    }
    const std::optional<Tail> tail = readTail(m_sourcePath, &error);
    if (!tail)
        return fail(-1);

    // The update's objects, in number order, as text.
    std::vector<std::pair<QPDFObjGen, std::string>> changed;
    QPDFObjectHandle trailer;
    try {
        for (QPDFObjectHandle object : m_pdf.getAllObjects()) {
            const QPDFObjGen id = object.getObjGen();
            const auto before = m_before.find(id);
            if (before != m_before.end() && before->second == objectText(object))
                continue;
            changed.emplace_back(id, objectBody(object));
        }
        trailer = m_pdf.getTrailer();
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
        return fail(-1);
    }
    // With no changed object, the output is a plain copy of the source and no empty section is
    // appended.
    if (changed.empty()) {
        // Nothing to add: the file as it is.
        if (const auto failure = SafeFile::copyToNew(m_sourcePath, outputPath)) {
            error = *failure;
            return fail(-1);
        }
        return true;
    }
    // Sorted so that runsOf finds consecutive numbers and the subsections come in ascending order.
    std::sort(changed.begin(), changed.end(),
              [](const auto &a, const auto &b) { return a.first.getObj() < b.first.getObj(); });

    int maxId = m_maxObjectId;
    for (const auto &object : changed)
        maxId = std::max(maxId, object.first.getObj());
    // /Size must exceed every object number, new ones included; taking the larger of the highest
    // number plus one and the old /Size keeps it from shrinking.
    qint64 size = maxId + 1;
    if (trailer.getKey("/Size").isInteger())
        size = std::max<qint64>(size, trailer.getKey("/Size").getIntValue());

    QByteArray update;
    if (!tail->endsWithNewline)
        update += '\n';
    // Offsets count from the start of the output, whose first fileSize bytes are the unchanged
    // source, so the first object starts at fileSize plus the optional newline.
    qint64 position = tail->fileSize + update.size();
    std::vector<int> ids;
    std::map<int, std::pair<qint64, int>> offsets; // id -> (offset, generation)
    for (const auto &[id, body] : changed) {
        const QByteArray text = QByteArray::number(id.getObj()) + ' ' + QByteArray::number(id.getGen()) +
                                " obj\n" + QByteArray::fromStdString(body) + "\nendobj\n";
        offsets[id.getObj()] = {position, id.getGen()};
        ids.push_back(id.getObj());
        update += text;
        position += text.size();
    }

    // Carrying over /Root, /Info and /ID and setting /Prev to the old section lets readers walk
    // back to every earlier object.
    QPDFObjectHandle newTrailer = QPDFObjectHandle::newDictionary();
    for (const char *key : {"/Root", "/Info", "/ID"}) {
        if (trailer.hasKey(key))
            newTrailer.replaceKey(key, trailer.getKey(key));
    }
    newTrailer.replaceKey("/Prev", QPDFObjectHandle::newInteger(tail->lastXref));
    const qint64 xrefOffset = position;

    if (!tail->xrefIsStream) {
        update += "xref\n";
        for (const auto &[first, count] : runsOf(ids)) {
            update += QByteArray::number(first) + ' ' + QByteArray::number(count) + '\n';
            for (int id = first; id < first + count; ++id)
                update += tableEntry(offsets[id].first, offsets[id].second);
        }
        newTrailer.replaceKey("/Size", QPDFObjectHandle::newInteger(size));
        update += "trailer\n" + QByteArray::fromStdString(newTrailer.unparse()) + '\n';
    } else {
        // The stream describes itself too: it takes the next free number.
        const int streamId = int(size);
        ids.push_back(streamId);
        offsets[streamId] = {xrefOffset, 0};
        // The smallest width, at most 8 bytes, that holds xrefOffset, which is the largest offset
        // in the section: 70000 is 0x11170 and needs 3 bytes.
        int offsetBytes = 1;
        while (offsetBytes < 8 && (xrefOffset >> (8 * offsetBytes)) > 0)
            ++offsetBytes;
        QByteArray rows;
        for (int id : ids) {
            const auto [offset, generation] = offsets[id];
            // Each row holds type 1 (in use), the offset big-endian in offsetBytes bytes, then the
            // generation in 2 bytes, matching /W [1 offsetBytes 2]; no /Filter is set, so /Length
            // is the raw row count.
            rows += char(1);
            for (int b = offsetBytes - 1; b >= 0; --b)
                rows += char((offset >> (8 * b)) & 0xFF);
            rows += char((generation >> 8) & 0xFF);
            rows += char(generation & 0xFF);
        }
        QPDFObjectHandle index = QPDFObjectHandle::newArray();
        for (const auto &[first, count] : runsOf(ids)) {
            index.appendItem(QPDFObjectHandle::newInteger(first));
            index.appendItem(QPDFObjectHandle::newInteger(count));
        }
        QPDFObjectHandle widths = QPDFObjectHandle::newArray();
        widths.appendItem(QPDFObjectHandle::newInteger(1));
        widths.appendItem(QPDFObjectHandle::newInteger(offsetBytes));
        widths.appendItem(QPDFObjectHandle::newInteger(2));
        newTrailer.replaceKey("/Type", QPDFObjectHandle::newName("/XRef"));
        newTrailer.replaceKey("/Size", QPDFObjectHandle::newInteger(size + 1));
        newTrailer.replaceKey("/Index", index);
        newTrailer.replaceKey("/W", widths);
        newTrailer.replaceKey("/Length", QPDFObjectHandle::newInteger(rows.size()));
        update += QByteArray::number(streamId) + " 0 obj\n" + QByteArray::fromStdString(newTrailer.unparse()) +
                  "\nstream\n" + rows + "\nendstream\nendobj\n";
    }
    update += "startxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";

    const int fd = SafeFile::createNew(outputPath, 0600, &error);
    if (fd < 0)
        return fail(-1);
    // After a failed copy or write the descriptor is still open, so fail closes it and removes the
    // partial output.
    if (!copyBytes(m_sourcePath, fd, &error) || !SafeFile::writeAll(fd, update.constData(), update.size(), &error))
        return fail(fd);
    // The descriptor is not passed to fail again after syncAndClose; the output is removed here
    // instead.
    if (!SafeFile::syncAndClose(fd, &error)) {
        QFile::remove(outputPath);
        return fail(-1);
    }
    return true;
}
