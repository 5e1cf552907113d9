#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace db {
class Connection;
}

namespace retail {

class Workbook;

// One row of a column template (wq_prn_dict): which sheet column (item_len, 1-based; 0 = not
// imported) feeds which field.
struct TemplateItem {
    int seq_no = 0;
    QString item_name;
    QString field_name;
    int item_len = 0;
    QString item_type;
};

// The kinds of the import window, with their template names and the rights their runs need.
struct LoadKind {
    const char* listText; // UTF-8
    const char* code;     // template name of the standard style; empty: no template
    const char* right;
};
const std::vector<LoadKind>& LoadKinds();
const LoadKind* FindLoadKind(const QString& listText);

// The standard template of a kind code (empty for an unknown code).
std::vector<TemplateItem> StandardTemplate(const QString& kindCode);
// Writes the template under name in the caller's transaction: a stored one keeps its fields and
// takes the items' order, captions and columns; a new one is inserted. True when it was new.
bool SaveTemplate(db::Connection& c, const QString& name, const std::vector<TemplateItem>& items);
// Reads the template stored under name, ordered by seq_no; a missing standard template
// (name == a kind code) is inserted first, so a new database finds it; nothing stored is
// overwritten.
std::vector<TemplateItem> LoadTemplate(const QString& name);
// The saved style names of a kind: the stored template names beginning with the code, without it.
QStringList StyleNamesOf(const QString& kindCode);

// The order of 导入单据: its kind letter (I, B, X, S, C, Y, D or L), partner and header boxes.
struct OrderImport {
    QString kind = QStringLiteral("I");
    int clientId = 0;     // 单位名称; a 转仓单 always belongs to partner 2
    QString payMode;      // 支付方式
    int payModeId = -1;   // its key in WQ_BOOKOUT
    QString sendMode;     // 发货方式
    QString remark;       // 单位备注
    bool inPrice = false; // 检索进货价
};

// The order kinds of 导入单据 in the order of the list 单据类型: list text, kind letter, partner
// type and the right an import of that kind needs.
struct OrderImportKind {
    const char* listText;
    const char* kind;
    const char* partnerType;
    const char* right;
};
const std::vector<OrderImportKind>& OrderImportKinds();

// The checks an order import makes before anything else of its run (the pay mode's right, the
// partner): the refusal, or empty when the order may be imported.
QString OrderImportRefusal(const OrderImport& order, const QString& storeNo);

// What the window's boxes say for a run.
struct LoadOptions {
    QString StoreNo;
    int LibNo = 1;
    bool QueryBookLib = true; // 检索书目库
    bool IsbnName = true;     // 检索ISBN
    bool BookName = true;     // 检索书名
    bool SelfNoName = false;  // 检索自编号
    bool LoadCheck = true;    // 校验
    bool QueryClient = true;  // 检索客户/供应商库
    bool NoneLastChar = false;
    bool AllLib = false; // 库存清零
    bool AddLib = false; // 库存追加
    bool NoIsbn = false; // ISBN为空不导入
    bool AutoCreSelfNo = false;
    bool IsbnQryPublish = false;
    QString FileFormat = QStringLiteral("标准");
    QString PubNo;       // 版号
    QString PublishFind; // 出版社
    QString SdFind;      // 自定类别
    QString BookClass;   // 二级分类
    QString BusiClass;   // 营业类别
    QString ClientType = QStringLiteral("P");
};

// A sheet row that found nothing: 行数 (sheet row - 1), ISBN and 书名 columns of the window's list.
struct UnmatchedRow {
    int row = 0;
    QString isbn;
    QString name;
};

struct LoadResult {
    int Written = 0;    // st_BookRec
    int LibUpdated = 0; // ST_UptLibRec
    bool Stopped = false;
    QString Message;   // shown when the run stopped
    int FailedRow = 0; // sheet row number (1-based) of a failed row; 0 when it stopped before any
    QString Statement; // the failing statement with the row's values written in, for reading
    bool StockZeroed = false;
};

// The database work of the imports, without widgets. Row-by-row kinds write batches of up to
// 1000 rows per transaction with a savepoint per row: a failed row is undone alone, the rows
// before it stay, and the result names the row a second run starts at.
class DataLoadWork {
public:
    DataLoadWork(Workbook& book, std::vector<TemplateItem> items, LoadOptions options);

    // Sheet row indexes are 0-based, first..last inclusive.
    LoadResult LoadBooks(int first, int last, std::vector<UnmatchedRow>& unmatched);
    LoadResult DeleteBooks(int first, int last, std::vector<UnmatchedRow>& unmatched);
    LoadResult MarkPacks(int first, int last);
    LoadResult LoadClients(int first, int last);
    LoadResult LoadPreMoney(int first, int last, std::vector<UnmatchedRow>& unmatched);
    // 导入盘点数据 (check false: count lines) and 导入库存校验数据 (check true: added to fst_lib).
    // Rows whose title is not found are logged in GBK to errorFile (appended to); rows whose
    // title id (a book_id column) names no title of the store go to unmatched.
    LoadResult LoadCounts(int first, int last, bool check, const QString& errorFile,
                          std::vector<UnmatchedRow>& unmatched);
    LoadResult LoadDistCheck(int first, int last, std::vector<UnmatchedRow>& unmatched);
    // 导入临时订单: the whole range becomes one temporary order in one transaction; a failing
    // row writes nothing.
    LoadResult LoadClassOrders(int first, int last);
    // 导入单据: every row naming a title and a quantity becomes a line of one new order; header,
    // lines, stock and the automatic voucher are written in one transaction, so a bad cell or a
    // failing statement writes nothing. Rows whose title is not found go to unmatched.
    // orderNo receives the new order's number when one was written.
    LoadResult LoadOrder(int first, int last, const OrderImport& order, std::vector<UnmatchedRow>& unmatched,
                         QString* orderNo = nullptr);

    // Publisher name of an ISBN of the mainland's ranges, from its publisher code.
    // A run asks once per publisher code when it passes its byCode (the names found so far).
    static QString GetPublisherByIsbn(const QString& isbn, QHash<QString, QString>* byCode = nullptr);
    // 75, "75%", 7.5 and 0.75 all give 0.75; empty gives 1; a negative figure is no discount.
    static double NormalizeDiscount(const QString& text, bool* ok);
    // The date of a "D" field: a date cell as it is, else the year / year.month shortcuts.
    static QString DateFieldText(const QString& text, bool isDateCell);

private:
    Workbook& book_;
    std::vector<TemplateItem> items_; // restricted to the columns read
    LoadOptions o_;
};

} // namespace retail
