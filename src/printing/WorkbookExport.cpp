#include "printing/WorkbookExport.h"

#include "core/WQdata.h"
#include "printing/PrintLayouts.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>

namespace printing {

namespace {

// The open workbook: closed (and its temporary file removed) on every way out.
class Sheet {
public:
    explicit Sheet(const QString& path) : path_(path) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        book_ = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!book_)
            throw PrintInputError(QStringLiteral("不能创建文件") + path);
        sheet_ = workbook_add_worksheet(book_, nullptr);
        money_ = workbook_add_format(book_);
        format_set_num_format(money_, "0.00");
    }
    ~Sheet() {
        if (book_) {
            workbook_close(book_);
            QFile::remove(path_);
        }
    }
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    void text(int row, int column, const QString& value) {
        check(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(column), value.toUtf8().constData(),
                                     nullptr));
    }
    void number(int row, int column, double value, bool twoDecimals) {
        check(worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(column), value,
                                     twoDecimals ? money_ : nullptr));
    }
    void width(int column, int pixels) {
        check(worksheet_set_column_pixels(sheet_, lxw_col_t(column), lxw_col_t(column), pixels, nullptr));
    }
    // Writes the file; false with the reason when it could not be written.
    void close() {
        lxw_workbook* book = book_;
        book_ = nullptr;
        const lxw_error error = workbook_close(book);
        if (error != LXW_NO_ERROR) {
            QFile::remove(path_);
            throw PrintInputError(QStringLiteral("文件保存失败：") + QString::fromUtf8(lxw_strerror(error)));
        }
    }

private:
    static void check(lxw_error error) {
        if (error != LXW_NO_ERROR)
            throw PrintInputError(QStringLiteral("文件写入失败：") + QString::fromUtf8(lxw_strerror(error)));
    }
    QString path_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* money_ = nullptr;
};

QString field(const PrintTable& t, const char* name) {
    return t.rowCount() ? t.value(0, QString::fromLatin1(name)).toString().trimmed() : QString();
}

QString refusal(const PrnItem& item, int row, const QString& value, const QString& what) {
    return QStringLiteral("“%1”列第%2行的值“%3”%4，文件没有保存")
        .arg(item.item_name.trimmed())
        .arg(row + 1)
        .arg(value, what);
}

bool isWhole(double d) {
    return std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15;
}

// A number as the database gives it, which needs no detour through its text; none for the rest.
std::optional<double> storedNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

// A whole number of an N column; an empty value is 0.
double wholeNumber(const PrnItem& item, int row, const QVariant& value) {
    if (const std::optional<double> n = storedNumber(value);
        n && (value.typeId() != QMetaType::Double || isWhole(*n)))
        return *n;
    const QString text = value.toString().trimmed();
    if (value.isNull() || text.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (ok)
        return double(n);
    const double d = text.toDouble(&ok);
    if (ok && isWhole(d))
        return d;
    throw PrintInputError(refusal(item, row, text, QStringLiteral("不是整数")));
}

double decimalNumber(const PrnItem& item, int row, const QVariant& value) {
    if (const std::optional<double> n = storedNumber(value); n && std::isfinite(*n))
        return *n;
    const QString text = value.toString().trimmed();
    if (value.isNull() || text.isEmpty())
        return 0;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (ok && std::isfinite(d))
        return d;
    throw PrintInputError(refusal(item, row, text, QStringLiteral("不是数字")));
}

// The own store's lines; returns the row the title goes to.
int writeOwnStore(Sheet& sheet, const PrintJob& job, const PrintTable& corp) {
    if (!job.Settings.SaveSelfInfo)
        return 0;
    sheet.text(0, 0, job.SelfName.trimmed());
    sheet.text(1, 0, QStringLiteral("地址：") + field(corp, "address"));
    sheet.text(1, 1, QStringLiteral("电话：") + field(corp, "phone"));
    if (!field(corp, "fax").isEmpty())
        sheet.text(1, 2, QStringLiteral("传真：") + field(corp, "fax"));
    sheet.text(2, 0, QStringLiteral("联系人：") + field(corp, "contact"));
    if (!field(corp, "postcode").isEmpty())
        sheet.text(2, 1, QStringLiteral("邮编：") + field(corp, "postcode"));
    if (!field(corp, "station").isEmpty())
        sheet.text(2, 2, QStringLiteral("到站：") + field(corp, "station"));
    int last = 2;
    if (!field(corp, "blurb").isEmpty())
        sheet.text(last = 3, 0, field(corp, "blurb"));
    if (!field(corp, "email").isEmpty())
        sheet.text(++last, 0, QStringLiteral("电邮：") + field(corp, "email"));
    return last + 2;
}

int writeBankLines(Sheet& sheet, const PrintJob& job, const PrintTable& corp, int r) {
    if (!job.Settings.PrnAccountInfo ||
        !(IsOrderPrintType(job.Is_Type) || job.Is_PrnType == u"PRN_ACCOUNTLIST"))
        return r;
    const QString bankName = field(corp, "bank_name");
    if (!bankName.isEmpty() && bankName != field(corp, "name"))
        sheet.text(r++, 0, QStringLiteral("开户名:") + bankName);
    sheet.text(r, 0,
               QStringLiteral("开户行:") + field(corp, "bank") + QStringLiteral("   帐号:") +
                   field(corp, "bank_no") + QStringLiteral("   税号:") + field(corp, "tax_no"));
    return r + 2;
}

// The partner's address lines from row r + 1; returns the last row written (r when none).
int writePartner(Sheet& sheet, const PrintJob& job, const ExportPartner& partner, int r) {
    const QString& form = job.Settings.FormatType;
    if (!(job.Is_Type == u"SELL" || job.Is_Type == u"IN") || form == u"标准单")
        return r;
    const PrintTable p = PrintTable::fromQuery(
        core::MainDb(),
        QStringLiteral("select * from wq_client where store_no=:ps_storeNo and id= :clientID"),
        {{QStringLiteral("ps_storeNo"), partner.storeNo}, {QStringLiteral("clientID"), partner.clientId}});
    if (form == u"简易地址单") {
        sheet.text(++r, 0, QStringLiteral("详细地址：") + field(p, "address"));
        return r;
    }
    QString phone = QStringLiteral("联系电话：") + field(p, "phone");
    if (!field(p, "fax").isEmpty())
        phone += QStringLiteral("  传真：") + field(p, "fax");
    sheet.text(++r, 0, phone + QStringLiteral("  联系人：") + field(p, "contact"));
    sheet.text(++r, 0, QStringLiteral("详细地址：") + field(p, "address"));
    if (form == u"帐务地址单") {
        const QString bankName = field(p, "bank_name");
        if (!bankName.isEmpty() && bankName != field(p, "name"))
            sheet.text(++r, 0, QStringLiteral("开户名:") + bankName);
        sheet.text(++r, 0,
                   QStringLiteral("开户行:") + field(p, "bank") + QStringLiteral("   帐号:") +
                       field(p, "bank_no"));
        sheet.text(++r, 0, QStringLiteral("税  号:") + field(p, "tax_no"));
    }
    return r;
}

// One column of the list: the field it shows and how its cells are written, found once for all
// the rows.
struct Column {
    enum class Kind { Whole, Decimal, Day, Text };
    Column(const PrnItem& item, const PrintTable& rows)
        : item(item), field(rows.fieldIndex(item.field_name)) {
        const QString type = item.item_type.trimmed().toUpper();
        kind = type == u"N"   ? Kind::Whole
               : type == u"F" ? Kind::Decimal
               : type == u"D" ? Kind::Day
                              : Kind::Text;
    }
    const PrnItem& item;
    int field; // -1: the rows have no such field, every cell is empty
    Kind kind;
};

void writeCell(Sheet& sheet, const PrintTable& rows, const Column& column, int row, int sheetRow,
               int sheetColumn) {
    switch (column.kind) {
    case Column::Kind::Whole:
        sheet.number(sheetRow, sheetColumn, wholeNumber(column.item, row, rows.value(row, column.field)),
                     false);
        break;
    case Column::Kind::Decimal:
        sheet.number(sheetRow, sheetColumn, decimalNumber(column.item, row, rows.value(row, column.field)),
                     true);
        break;
    case Column::Kind::Day: {
        const QVariant value = rows.value(row, column.field);
        const QDate day = value.toDate();
        if (!value.isNull() && day.isValid())
            sheet.text(sheetRow, sheetColumn, day.toString(QStringLiteral("yyyy-MM-dd")));
        break;
    }
    case Column::Kind::Text:
        sheet.text(sheetRow, sheetColumn, rows.text(row, column.field));
        break;
    }
}

// A new file beside the target under a name of its own, removed again unless kept. Over an existing
// file it has that file's mode from its creation, before a byte is written: a private file's new
// content is never readable by others. A new one is created as any new file is, 0666 less the
// process's file-mode mask, which the system applies: the mask is shared by every thread, so it is
// never set here, not even to read it.
struct TempFileBeside {
    explicit TempFileBeside(const QFileInfo& target) {
        struct stat existing {};
        const bool replaces = ::stat(QFile::encodeName(target.filePath()).constData(), &existing) == 0;
        // The owner may write what he writes, whatever the old file allowed him; no one else gets
        // a right the old file did not give.
        finalMode = replaces ? std::optional<mode_t>(existing.st_mode & 07777) : std::nullopt;
        const mode_t mode = finalMode ? *finalMode | S_IWUSR : 0666;
        const QString stem = target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.';
        for (;;) {
            path = stem + QString::number(QRandomGenerator::global()->generate(), 36);
            const int fd =
                ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd >= 0) {
                // The mask may have taken bits the replaced file has: it gets them back at once.
                if (finalMode)
                    ::fchmod(fd, mode);
                ::close(fd);
                return;
            }
            if (errno != EEXIST)
                throw PrintInputError(QStringLiteral("不能写入文件") + target.filePath() +
                                      QStringLiteral("：") + QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    ~TempFileBeside() {
        if (!kept)
            QFile::remove(path);
    }
    TempFileBeside(const TempFileBeside&) = delete;
    TempFileBeside& operator=(const TempFileBeside&) = delete;

    QString path;
    std::optional<mode_t> finalMode; // the replaced file's
    bool kept = false;
};

} // namespace

void ExportWorkbook(const PrintJob& job, const QString& path, const ExportPartner& partner,
                    const QString& operatorName) {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder))
        throw PrintInputError(QStringLiteral("不能创建") + folder + QStringLiteral("目录"));
    // A file there that may not be written stays as it is: the new one is not put in its place.
    // The mode bits, not whether this user could write (root always could).
    constexpr QFileDevice::Permissions kAnyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (target.exists() && (!target.isWritable() || !(target.permissions() & kAnyWrite)))
        throw PrintInputError(QStringLiteral("不能写入文件") + path + QStringLiteral("：文件是只读的"));
    // Written beside the target under another name, then put in its place whole.
    TempFileBeside temp(target);
    const QString& tempPath = temp.path;

    const PrintTable corp =
        job.Settings.SaveSelfInfo || job.Settings.PrnAccountInfo ? CorpRow() : PrintTable();
    Sheet sheet(tempPath);
    int r = writeOwnStore(sheet, job, corp);
    r = writeBankLines(sheet, job, corp, r);
    sheet.text(r, 0, job.HeaderTitle);
    sheet.text(r + 1, 0, QString());
    r += 1;
    for (const QString& line : job.Is_Items)
        sheet.text(++r, 0, line);
    r = writePartner(sheet, job, partner, r);

    const int captionRow = r + 2;
    std::vector<Column> columns;
    columns.reserve(job.Layout.size());
    for (int c = 0; c < int(job.Layout.size()); ++c) {
        sheet.width(c, job.Layout[size_t(c)].item_len * 3 + 80);
        sheet.text(captionRow, c, job.Layout[size_t(c)].item_name.trimmed());
        columns.emplace_back(job.Layout[size_t(c)], job.Rows);
    }
    for (int i = 0; i < job.Rows.rowCount(); ++i)
        for (int c = 0; c < int(columns.size()); ++c)
            writeCell(sheet, job.Rows, columns[size_t(c)], i, captionRow + 1 + i, c);
    if (job.Settings.SaveSelfInfo)
        sheet.text(captionRow + job.Rows.rowCount() + 2, 1, QStringLiteral("导出：") + operatorName);
    sheet.close();

    // Written, the file takes the replaced file's mode exactly.
    if (temp.finalMode)
        ::chmod(QFile::encodeName(tempPath).constData(), *temp.finalMode);
    // rename() replaces an existing file in one step: a reader sees the old workbook or the new one.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0)
        throw PrintInputError(QStringLiteral("不能写入文件") + path);
    temp.kept = true;
}

QString DefaultExportPath(const QString& title, const QDate& day) {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
               .filePath(QStringLiteral("jxdoc")) +
           u'/' + title.trimmed() + day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".xlsx");
}

} // namespace printing
