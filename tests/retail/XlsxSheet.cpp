/*
 * Writes small .xlsx files for the tests and changes them after the fact. WriteXlsx fills one or
 * two sheets through libxlsxwriter and, if a formula was among the cells, passes the finished file
 * to RewriteXlsxMember to strip the stored results. RewriteXlsxMember loads the whole zip archive
 * into memory, writes it anew under the same path and lets a callback produce the content of one
 * member. Libraries report errors by return value, and the checked ones become std::runtime_error.
 */
#include "XlsxSheet.h"

#include "core/ZipArchive.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <minizip/zip.h>
#include <stdexcept>
#include <xlsxwriter.h>
#include <zlib.h>

namespace test {

void WriteXlsx(const QString& path, const XRows& rows, const XRows& secondSheet) {
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        throw std::runtime_error("cannot create the test workbook");
    QHash<QByteArray, lxw_format*> formats;
    auto format = [&](const char* code) -> lxw_format* {
        if (!code)
            return nullptr;
        // operator[] inserts a null pointer for a new code, and the reference lets the new format
        // be stored straight into the hash. Both sheets thus share one format per code. The
        // formats belong to the workbook and are not freed here.
        lxw_format*& f = formats[QByteArray(code)];
        if (!f) {
            f = workbook_add_format(book);
            format_set_num_format(f, code);
        }
        return f;
    };
    bool formulas = false;
    auto fill = [&](const XRows& sheetRows) {
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        for (size_t r = 0; r < sheetRows.size(); ++r) {
            for (size_t c = 0; c < sheetRows[r].size(); ++c) {
                const XCell& cell = sheetRows[r][c];
                // A cell without a value is not written at all, so a row of such cells leaves no
                // trace in the sheet.
                if (!cell.value.isValid())
                    continue;
                // Checked before the type, because a formula's value is its text and would
                // otherwise be written as a plain string.
                if (cell.formula) {
                    worksheet_write_formula(sheet, r, c, cell.value.toString().toUtf8().constData(), nullptr);
                    formulas = true;
                } else if (cell.value.typeId() == QMetaType::QDate) {
                    const QDate d = cell.value.toDate();
                    // The file holds a date as a mere number, and only the cell's format marks it
                    // as a date.
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(sheet, r, c, &dt, format(cell.format));
                } else if (cell.value.typeId() == QMetaType::Double) {
                    worksheet_write_number(sheet, r, c, cell.value.toDouble(), format(cell.format));
                } else {
                    // Any other type ends up as text, even an integer, so numbers must arrive as
                    // double.
                    worksheet_write_string(sheet, r, c, cell.value.toString().toUtf8().constData(), nullptr);
                }
            }
        }
    };
    fill(rows);
    if (!secondSheet.empty())
        fill(secondSheet);
    // Closing is what writes the file, and it also frees the workbook. It has to happen before the
    // rewrite below opens the same path.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("cannot write the test workbook");
    // The writer stores 0 as every formula's value; the file of a program that does not
    // calculate has none.
    if (formulas)
        RewriteXlsxMember(
            path, QString::fromLatin1(kFirstSheet), [](const QByteArray& old, const XlsxPut& put) {
                QString xml = QString::fromUtf8(old);
                // Only a value directly after a formula goes: <f>A1*2</f><v>0</v> becomes
                // <f>A1*2</f>, while the values of ordinary number cells stay.
                xml.replace(QRegularExpression(QStringLiteral("(</f>)<v>[^<]*</v>")), QStringLiteral("\\1"));
                put(xml.toUtf8());
            });
}

void RewriteXlsxMember(const QString& path, const QString& member,
                       const std::function<void(const QByteArray& old, const XlsxPut& put)>& write) {
    // Everything is read before the output is opened, since creating the archive on the same path
    // wipes the old content. The inner block ends the reader's life first.
    QList<QPair<QString, QByteArray>> members;
    {
        core::ZipArchive in(path);
        for (const QString& name : in.names())
            members.append({name, in.read(name)});
    }
    zipFile out = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!out)
        throw std::runtime_error("cannot rewrite the test workbook");
    // Members keep their order. If none has the given name, the callback is not called and the
    // contents are copied as they were.
    for (const auto& [name, content] : members) {
        zip_fileinfo info{};
        // Runs of one byte (the hostile members) pack fast and tight with run-length matching.
        if (zipOpenNewFileInZip3_64(out, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, 1, 0, -MAX_WBITS, 8, Z_RLE, nullptr, 0, 1) != ZIP_OK)
            throw std::runtime_error("cannot rewrite the test workbook");
        // Appends to the member currently open, so the callback may call it repeatedly and build
        // large content piece by piece without holding it all in memory.
        auto put = [&](const QByteArray& piece) {
            if (zipWriteInFileInZip(out, piece.constData(), static_cast<unsigned>(piece.size())) != ZIP_OK)
                throw std::runtime_error("cannot rewrite the test workbook");
        };
        if (name == member)
            write(content, put);
        else
            put(content);
        zipCloseFileInZip(out);
    }
    zipClose(out, nullptr);
}

} // namespace test
