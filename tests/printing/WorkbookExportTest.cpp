// Printed lists saved as workbooks, read back as a spreadsheet program reads them.
#include "printing/WorkbookExport.h"
#include "core/RunState.h"
#include "printing/FM_PrintOrder.h"
#include "support/ClockBounds.h"
#include "support/DbFixture.h"
#include "support/XlsxSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <atomic>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>

using namespace printing;

namespace {

// The masks set while a test watches. The process's file-mode mask is shared by every thread:
// a file another thread creates while it is set to something else gets that mode.
std::atomic<bool> watchingMasks{false};
std::mutex masksMutex;
std::vector<mode_t> masksSet;

} // namespace

// Every umask() call of this program comes here and goes on to the C library's.
extern "C" mode_t umask(mode_t mask) noexcept {
    static const auto next = reinterpret_cast<mode_t (*)(mode_t)>(::dlsym(RTLD_NEXT, "umask"));
    if (watchingMasks) {
        const std::lock_guard lock(masksMutex);
        masksSet.push_back(mask);
    }
    return next(mask);
}

namespace {

// The files opened for writing while a test watches, each with its mode the moment it was opened:
// what anyone could read of the content written into it.
std::atomic<bool> watchingOpens{false};
std::vector<std::pair<std::string, mode_t>> opensSeen;

FILE* recordOpen(FILE* file, const char* path, const char* how) {
    struct stat st {};
    if (watchingOpens && file && std::strchr(how, 'w') && ::stat(path, &st) == 0) {
        const std::lock_guard lock(masksMutex);
        opensSeen.emplace_back(path, st.st_mode & 07777);
    }
    return file;
}

} // namespace

// The workbook's writer and its zip library open the file they write through these.
extern "C" FILE* fopen(const char* path, const char* how) {
    static const auto next =
        reinterpret_cast<FILE* (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "fopen"));
    return recordOpen(next(path, how), path, how);
}
extern "C" FILE* fopen64(const char* path, const char* how) {
    static const auto next =
        reinterpret_cast<FILE* (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "fopen64"));
    return recordOpen(next(path, how), path, how);
}

namespace {

class WorkbookExportTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        store_ = core::G().Gs_StoreNo;
        WQdb().execSql(
            QStringLiteral("update wq_client set name='本店',address='北京路1号',phone='020-1',fax='',"
                           "contact='王',postcode='510000',station='',blurb='',email='a@b.cn',"
                           "bank_name='本店户',bank='工行',bank_no='622',tax_no='T9' "
                           "where store_no=:s and ctype='U'"),
            {{"s", store_}});
        // Another store's partner of the same id, written first: its details never print here.
        WQdb().execSql(
            QStringLiteral("insert into wq_client (store_no,id,ctype,name,address,phone,fax,contact,"
                           "bank_name,bank,bank_no,tax_no) values('99999',5,'C','别店','别店路9号',"
                           "'000','000','别人','别户','别行','000','T0')"));
        WQdb().execSql(
            QStringLiteral("insert into wq_client (store_no,id,ctype,name,address,phone,fax,contact,"
                           "bank_name,bank,bank_no,tax_no) values(:s,5,'C','新华书店','南京路2号',"
                           "'021-2','021-3','李四','新华户','农行','955','T5')"),
            {{"s", store_}});
    }

    // Three rows of four typed columns.
    PrintJob Job() const {
        PrintJob job;
        job.Is_Type = QStringLiteral("SELL");
        job.HeaderTitle = QStringLiteral("批销单");
        job.SelfName = QStringLiteral("本店");
        job.Is_Items = {QStringLiteral("单号:S1"), QStringLiteral("单位名称:新华书店")};
        job.Layout = {
            {{}, 1, QStringLiteral("数量 "), QStringLiteral("book_num"), 10, QStringLiteral("N"), {}},
            {{}, 2, QStringLiteral("定价"), QStringLiteral("price"), 20, QStringLiteral("F"), {}},
            {{}, 3, QStringLiteral("日期"), QStringLiteral("day"), 15, QStringLiteral("D"), {}},
            {{}, 4, QStringLiteral("书名"), QStringLiteral("book_name"), 30, QStringLiteral("C"), {}}};
        for (const char* f : {"book_num", "price", "day", "book_name"})
            job.Rows.addField(QString::fromLatin1(f));
        auto row = [&](QVariant n, QVariant p, QVariant d, const QString& name) {
            job.Rows.appendRow({n, p, d, name}, {n.toString(), p.toString(), d.toString(), name});
        };
        row(2, 12.5, QDate(2026, 3, 9), QStringLiteral("书一"));
        row(QVariant(), QVariant(), QVariant(), QStringLiteral("书二"));
        row(QStringLiteral("7"), QStringLiteral("3"), QDate(2026, 12, 1), QStringLiteral("'%;--"));
        return job;
    }

    ExportPartner Partner() const { return {store_, 5}; }
    QString store_;
};

TEST_F(WorkbookExportTest, CellsAreTypedByTheLayoutWithCaptionsWidthsAndHeader) {
    const QString path = tempPath(QStringLiteral("out/sub/list.xlsx")); // folders made with their parents
    ExportWorkbook(Job(), path, Partner(), QStringLiteral("张三"));
    const test::XlsxSheet s = test::ReadXlsxSheet(path);
    EXPECT_EQ(s.text(0, 0), QStringLiteral("批销单"));
    EXPECT_EQ(s.text(2, 0), QStringLiteral("单号:S1"));
    EXPECT_EQ(s.text(3, 0), QStringLiteral("单位名称:新华书店"));
    // Standard form: no partner block, captions two rows below the header.
    const QStringList captions{QStringLiteral("数量"), QStringLiteral("定价"), QStringLiteral("日期"),
                               QStringLiteral("书名")};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(s.text(5, c), captions[c]);
    EXPECT_TRUE(s.cells.value({6, 0}).number);
    EXPECT_EQ(s.text(6, 0), QStringLiteral("2"));
    EXPECT_TRUE(s.cells.value({6, 1}).number);
    EXPECT_EQ(s.text(6, 1).toDouble(), 12.5);
    EXPECT_EQ(s.cells.value({6, 1}).numberFormat, QStringLiteral("0.00"));
    EXPECT_FALSE(s.cells.value({6, 2}).number);
    EXPECT_EQ(s.text(6, 2), QStringLiteral("2026-03-09"));
    EXPECT_EQ(s.text(6, 3), QStringLiteral("书一"));
    // Empty values: 0, 0.00 and no date.
    EXPECT_EQ(s.text(7, 0), QStringLiteral("0"));
    EXPECT_EQ(s.text(7, 1), QStringLiteral("0"));
    EXPECT_FALSE(s.has(7, 2));
    EXPECT_EQ(s.text(8, 0), QStringLiteral("7"));
    EXPECT_EQ(s.text(8, 3), QStringLiteral("'%;--"));
    EXPECT_EQ(s.rowCount(), 9); // no exporter line without the own store's data
    // Widths follow item_len x 3 + 80 pixels.
    for (int c = 0; c < 4; ++c) {
        const int pixels = Job().Layout[size_t(c)].item_len * 3 + 80;
        // The stored width counts the cell padding too: seven pixels a character.
        EXPECT_NEAR(s.widths.value(c), pixels / 7.0, 0.02) << c;
    }
}

TEST_F(WorkbookExportTest, AValueThatDoesNotConvertLeavesNoFileAndKeepsTheOldOne) {
    const QString path = tempPath(QStringLiteral("list.xlsx"));
    ExportWorkbook(Job(), path, Partner(), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    struct Case {
        int column;
        QVariant value;
        QString says;
    };
    for (const Case& c :
         {Case{0, QStringLiteral("12.5"), QStringLiteral("不是整数")},
          Case{0, QStringLiteral("abc"), QStringLiteral("不是整数")},
          Case{1, QStringLiteral("1,5"), QStringLiteral("不是数字")},
          Case{1, QStringLiteral("nan"), QStringLiteral("不是数字")},
          // Numbers as the database gives them, not as text.
          Case{0, 12.5, QStringLiteral("不是整数")}, Case{0, 1e16, QStringLiteral("不是整数")},
          Case{1, std::nan(""), QStringLiteral("不是数字")}}) {
        PrintJob job = Job();
        job.Rows.appendRow({2, 1, QVariant(), QString()}, {"2", "1", "", ""});
        job.Rows.appendRow({c.column == 0 ? c.value : QVariant(1), c.column == 1 ? c.value : QVariant(1),
                            QVariant(), QString()},
                           {"", "", "", ""});
        try {
            ExportWorkbook(job, path, Partner(), QString());
            ADD_FAILURE() << "exported " << c.value.toString().toStdString();
        } catch (const PrintInputError& e) {
            EXPECT_TRUE(e.text().contains(c.value.toString()) && e.text().contains(c.says) &&
                        e.text().contains(job.Layout[size_t(c.column)].item_name.trimmed()))
                << e.text().toStdString();
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        f.close();
        EXPECT_EQ(
            QDir(tempPath(QString())).entryList({QStringLiteral("*list.xlsx*")}, QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("list.xlsx")});
    }
    // A new name that fails leaves nothing at all.
    PrintJob bad = Job();
    bad.Rows.appendRow({QStringLiteral("1.5"), 1, QVariant(), QString()}, {"", "", "", ""});
    EXPECT_THROW(ExportWorkbook(bad, tempPath(QStringLiteral("new.xlsx")), Partner(), QString()),
                 PrintInputError);
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("new.xlsx"))));
}

TEST_F(WorkbookExportTest, OwnStoreBankLinesAndPartnerBlockFollowTheSwitchesAndTheAddressForm) {
    struct Case {
        const char* what;
        bool selfInfo, accountInfo;
        const char* type;
        const char* form;
        // (row, text) pairs expected in column 0; the captions row.
        std::vector<std::pair<int, QString>> lines;
        int captionRow;
    };
    const Case cases[] = {
        {"本店信息",
         true,
         false,
         "SELL",
         "标准单",
         {{0, "本店"},
          {1, "地址：北京路1号"},
          {2, "联系人：王"},
          {3, "电邮：a@b.cn"},
          {5, "批销单"},
          {7, "单号:S1"}},
         10},
        {"帐号",
         true,
         true,
         "SELL",
         "标准单",
         {{5, "开户名:本店户"}, {6, "开户行:工行   帐号:622   税号:T9"}, {8, "批销单"}},
         13},
        {"帐号不是单据", false, true, "PRN_BOOKINFO", "标准单", {{0, "批销单"}}, 5},
        {"简易地址单", false, false, "SELL", "简易地址单", {{0, "批销单"}, {4, "详细地址：南京路2号"}}, 6},
        {"详细地址单",
         false,
         false,
         "IN",
         "详细地址单",
         {{4, "联系电话：021-2  传真：021-3  联系人：李四"}, {5, "详细地址：南京路2号"}},
         7},
        {"帐务地址单",
         false,
         false,
         "SELL",
         "帐务地址单",
         {{6, "开户名:新华户"}, {7, "开户行:农行   帐号:955"}, {8, "税  号:T5"}},
         10},
        {"地址单不是单据", false, false, "CLIENT", "帐务地址单", {{3, "单位名称:新华书店"}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintJob job = Job();
        job.Is_Type = QString::fromLatin1(c.type);
        job.Is_PrnType = LayoutNameOf(job.Is_Type);
        job.Settings.SaveSelfInfo = c.selfInfo;
        job.Settings.PrnAccountInfo = c.accountInfo;
        job.Settings.FormatType = QString::fromUtf8(c.form);
        const QString path = tempPath(QStringLiteral("case.xlsx"));
        ExportWorkbook(job, path, Partner(), QStringLiteral("张三"));
        const test::XlsxSheet s = test::ReadXlsxSheet(path);
        for (const auto& [row, text] : c.lines)
            EXPECT_EQ(s.text(row, 0), text) << "row " << row;
        EXPECT_EQ(s.text(c.captionRow, 0), QStringLiteral("数量"));
        EXPECT_EQ(s.has(c.captionRow + 5, 1), c.selfInfo);
        if (c.selfInfo) {
            EXPECT_EQ(s.text(c.captionRow + 5, 1), QStringLiteral("导出：张三"));
        }
    }
}

TEST_F(WorkbookExportTest, AnEmptyListWritesTheHeaderAndCaptionsOnly) {
    PrintJob job = Job();
    job.Rows = PrintTable();
    for (const char* f : {"book_num", "price", "day", "book_name"})
        job.Rows.addField(QString::fromLatin1(f));
    const QString path = tempPath(QStringLiteral("empty.xlsx"));
    ExportWorkbook(job, path, Partner(), QString());
    const test::XlsxSheet s = test::ReadXlsxSheet(path);
    EXPECT_EQ(s.rowCount(), 6);
    EXPECT_EQ(s.text(5, 3), QStringLiteral("书名"));
}

TEST_F(WorkbookExportTest, ThePrintWindowSavesItsListSkippingHiddenColumnsAndKeepsAChosenName) {
    db::Dataset clients;
    clients.setSql(QStringLiteral("select * from wq_client where store_no=:s and ctype='C'"));
    clients.setParam(QStringLiteral("s"), store_);
    clients.open();
    QPointer<TFM_PrintOrder> w = new TFM_PrintOrder(QStringLiteral("CLIENT"));
    w->TQ_Print = &clients;
    w->edtHeaderFont->setText(QStringLiteral("客户列表"));
    const QDate before = QDate::currentDate();
    w->show();
    w->FormActivate();
    // The title and the day as yyMMdd: the century is the one of the day the work began.
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("/jxdoc/客户列表(\\d{6})\\.xlsx$")).match(w->Et_PathFile->text());
    EXPECT_TRUE(named.hasMatch()) << w->Et_PathFile->text().toStdString();
    const QDate namedDay = QDate::fromString(QString::number(before.year() / 100) + named.captured(1),
                                             QStringLiteral("yyyyMMdd"));
    EXPECT_TRUE(test::DayTakenBetween(namedDay, before, QDate::currentDate()));
    // Hide the layout's first column: it is neither a caption nor a cell.
    ASSERT_FALSE(w->TQ_PrnItems.isEmpty());
    w->TQ_PrnItems.first();
    const QString hidden = w->TQ_PrnItems.asString(QStringLiteral("item_name")).trimmed();
    w->TQ_PrnItems.edit();
    w->TQ_PrnItems.setValue(QStringLiteral("item_len"), 0);
    w->TQ_PrnItems.post();

    const QString chosen = tempPath(QStringLiteral("客户"));
    auto previous = TFM_PrintOrder::SetFileChooser([&](QWidget*) { return chosen; });
    w->Btn_SelFileClick();
    w->FormActivate(); // the window comes back from its own dialog: the name stays
    EXPECT_EQ(w->Et_PathFile->text(), chosen + QStringLiteral(".xlsx"));
    ASSERT_TRUE(w->Btn_SaveFileClick());
    EXPECT_TRUE(prompts->sawText(QStringLiteral("文件保存完毕!")));
    const test::XlsxSheet s = test::ReadXlsxSheet(chosen + QStringLiteral(".xlsx"));
    EXPECT_EQ(s.text(0, 0), QStringLiteral("客户列表"));
    bool captionFound = false;
    for (auto it = s.cells.constBegin(); it != s.cells.constEnd(); ++it) {
        EXPECT_NE(it.value().text, hidden);
        captionFound = captionFound || it.value().text == u"新华书店";
    }
    EXPECT_TRUE(captionFound);
    // Any later activation (after a preview, after another window) gives the default name again.
    w->FormActivate();
    EXPECT_NE(w->Et_PathFile->text(), chosen + QStringLiteral(".xlsx"));
    w->Et_PathFile->clear();
    EXPECT_FALSE(w->Btn_SaveFileClick());
    EXPECT_EQ(prompts->lastText(), QStringLiteral("文件名不能为空"));
    TFM_PrintOrder::SetFileChooser(previous);
    delete w.data();
}

} // namespace

// The saved workbook is not left owner-only: a new file gets the mode any new file there gets, a
// replaced one keeps its own; a file marked read-only is not replaced.
TEST_F(WorkbookExportTest, TheFileTakesTheModeOfANewOrReplacedFileAndAReadOnlyOneStays) {
    const mode_t mask = ::umask(022);
    auto mode = [](const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    };
    const QString fresh = tempPath(QStringLiteral("fresh.xlsx"));
    ExportWorkbook(Job(), fresh, Partner(), QString());
    EXPECT_EQ(mode(fresh), 0644u);

    const QString shared = tempPath(QStringLiteral("shared.xlsx"));
    ExportWorkbook(Job(), shared, Partner(), QString());
    ::chmod(QFile::encodeName(shared).constData(), 0660);
    ExportWorkbook(Job(), shared, Partner(), QString());
    EXPECT_EQ(mode(shared), 0660u);

    const QString locked = tempPath(QStringLiteral("locked.xlsx"));
    QFile f(locked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    ::chmod(QFile::encodeName(locked).constData(), 0444);
    try {
        ExportWorkbook(Job(), locked, Partner(), QString());
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const PrintInputError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("只读"))) << e.text().toStdString();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    ::umask(mask);
}

// The mode of a new file comes from the mask as it stands, read without setting it: for a moment
// set to 0 it would leave a file another thread creates meanwhile writable by everyone.
TEST_F(WorkbookExportTest, ANewFileTakesTheMaskWithoutTheMaskBeingChanged) {
    const mode_t before = ::umask(027);
    masksSet.clear();
    watchingMasks = true;
    const QString fresh = tempPath(QStringLiteral("masked/list.xlsx"));
    ExportWorkbook(Job(), fresh, Partner(), QString());
    watchingMasks = false;
    EXPECT_EQ(masksSet, std::vector<mode_t>{});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Nothing is left beside it.
    EXPECT_EQ(QDir(tempPath(QStringLiteral("masked"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("list.xlsx")});
    ::umask(before);
}

// An export over a private file is never readable by others, not even while it is written: the
// new content goes into a file of the old one's mode from the first byte, and the result keeps it.
TEST_F(WorkbookExportTest, AnExportOverAPrivateFileIsNeverReadableByOthers) {
    const mode_t mask = ::umask(022);
    const QString path = tempPath(QStringLiteral("private/list.xlsx"));
    ExportWorkbook(Job(), path, Partner(), QString());
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    opensSeen.clear();
    watchingOpens = true;
    ExportWorkbook(Job(), path, Partner(), QString());
    watchingOpens = false;
    ::umask(mask);
    const std::string folder = QFile::encodeName(tempPath(QStringLiteral("private/"))).toStdString();
    int written = 0;
    for (const auto& [file, mode] : opensSeen) {
        if (file.rfind(folder, 0) != 0)
            continue;
        ++written;
        EXPECT_EQ(mode & 077, 0u) << file << " was written with mode " << std::oct << mode;
    }
    EXPECT_GT(written, 0) << "the workbook's file was not seen being written";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}
