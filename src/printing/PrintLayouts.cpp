/*
 * Keeps the column layouts of printouts in wq_prn_dict and moves them between the table, an
 * editable dataset and plain PrnItem values. A print type gives a base layout name, and a style's
 * rows sit under the style name put in front of it. OpenLayout fills the dataset first;
 * VisibleItems then picks the rows to print, and SaveStyle either applies the dataset's own
 * pending edits or writes its values under another name. Orientation, address and paper choices
 * travel apart from the rows, as configuration keys or, for the standard style's paper, as
 * registry values.
 */
#include "printing/PrintLayouts.h"

#include "core/Registry.h"
#include "core/Settings.h"
#include "core/WQdata.h"
#include "db/Dataset.h"
#include "db/Transaction.h"
#include "ui/Prompts.h"

namespace printing {

namespace {

const QString kSelectLayout = QStringLiteral("select * from wq_prn_dict where name=:layout_name");

// A column the dataset lacks reads as empty text here and as 0 in Int, so a result set with fewer
// columns still yields a usable PrnItem.
QString Text(const db::Dataset& ds, int row, const char* field) {
    const int f = ds.fieldIndex(QString::fromLatin1(field));
    return f < 0 ? QString() : ds.valueAt(row, f).toString().trimmed();
}
int Int(const db::Dataset& ds, int row, const char* field) {
    const int f = ds.fieldIndex(QString::fromLatin1(field));
    return f < 0 ? 0 : ds.valueAt(row, f).toInt();
}

PrnItem ItemAt(const db::Dataset& ds, int row) {
    PrnItem item;
    item.name = Text(ds, row, "name");
    item.seq_no = Int(ds, row, "seq_no");
    item.item_name = Text(ds, row, "item_name");
    // Lower case gives the field names one spelling, whatever case the table holds.
    item.field_name = Text(ds, row, "field_name").toLower();
    item.item_len = Int(ds, row, "item_len");
    item.item_type = Text(ds, row, "item_type");
    item.item_align = Text(ds, row, "item_align");
    return item;
}

// The name comes in separately because the rows still carry the name of the layout they were
// loaded from, while SaveStyle writes them under the target's name. An empty type becomes "C", the
// same default OnNewRecord gives a new row.
QVariantMap ParamsOf(const PrnItem& item, const QString& name) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("seq_no"), item.seq_no},
            {QStringLiteral("item_name"), item.item_name},
            {QStringLiteral("field_name"), item.field_name},
            {QStringLiteral("item_len"), item.item_len},
            {QStringLiteral("item_type"), item.item_type.isEmpty() ? QStringLiteral("C") : item.item_type},
            {QStringLiteral("item_align"), item.item_align}};
}

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QString LayoutNameOf(const QString& printType) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("CHGLIB"), QStringLiteral("PRN_CHGLIB")},
        {QStringLiteral("IN"), QStringLiteral("PRN_ORDER")},
        {QStringLiteral("SELL"), QStringLiteral("PRN_SELL")},
        {QStringLiteral("SALE"), QStringLiteral("PRN_SALE")},
        {QStringLiteral("MONEY"), QStringLiteral("PRN_MONEY")},
        {QStringLiteral("BOOKINFO"), QStringLiteral("PRN_BOOKINFO")},
        {QStringLiteral("CLIENT"), QStringLiteral("PRN_CLIENT")},
        {QStringLiteral("LIBUP"), QStringLiteral("PRN_LIBUP")},
    };
    // An unlisted type falls through as its own layout name. The listed ones don't all follow one
    // pattern: "IN" gives PRN_ORDER, not PRN_IN.
    return names.value(printType, printType);
}

bool IsOrderPrintType(const QString& printType) {
    return printType == u"SELL" || printType == u"SALE" || printType == u"IN" || printType == u"CHGLIB";
}

void OpenLayout(db::Dataset& items, const QString& layoutName, const QString& addQuery) {
    items.close();
    items.setConnectionName(QStringLiteral("WQbase"));
    // addQuery lands between the where clause and the order by, so it can only be a further
    // condition. It is joined in as SQL text; the layout name goes in as a parameter.
    items.setSql(kSelectLayout + addQuery + QStringLiteral(" order by seq_no"));
    items.setParam(QStringLiteral("layout_name"), layoutName);
    // The insert names no columns, so its seven values must keep the table's column order. The
    // update finds its row by the old name and field_name and sets neither of them, nor item_type.
    items.setUpdateSql(
        {QStringLiteral("insert into wq_prn_dict values(:name,:seq_no,:item_name,:field_name,:item_len,"
                        ":item_type,:item_align)"),
         QStringLiteral("update wq_prn_dict set seq_no = :seq_no,item_name = :item_name,"
                        "item_len = :item_len,item_align=:item_align where name= :old_name and "
                        "field_name=:old_field_name"),
         QString()});
    // layoutName is captured by value because the handler runs later, when the user adds a row and
    // the caller's string may be gone.
    items.OnNewRecord = [layoutName](db::Dataset& ds) {
        ds.setValue(QStringLiteral("name"), layoutName);
        ds.setValue(QStringLiteral("item_type"), QStringLiteral("C"));
        ds.setValue(QStringLiteral("item_align"), QStringLiteral("居左"));
    };
    items.open();
}

std::vector<PrnItem> VisibleItems(const db::Dataset& items) {
    std::vector<PrnItem> out;
    for (int r = 0; r < items.recordCount(); ++r) {
        PrnItem item = ItemAt(items, r);
        // A width of 0 or less hides a column from the print only. Its row stays in the dataset,
        // and SaveStyle still writes it.
        if (item.item_len > 0)
            out.push_back(item);
    }
    return out;
}

QStringList StyleNames(const QString& layoutName) {
    QStringList names{kStandardStyle};
    db::Dataset ds;
    ds.setSql(QStringLiteral("select name from wq_prn_dict where name like :pattern group by name"));
    ds.setParam(QStringLiteral("pattern"), QStringLiteral("%") + layoutName);
    ds.open();
    for (ds.first(); !ds.eof(); ds.next()) {
        const QString name = ds.asString(QStringLiteral("name")).trimmed();
        // LIKE treats "_" as any character: only names that truly end with the layout name count.
        if (name == layoutName || !name.endsWith(layoutName))
            continue;
        // The style is what stands before the layout name: "简洁PRN_SELL" with PRN_SELL is cut at
        // position 2 and gives "简洁".
        const QString style = name.left(name.indexOf(layoutName));
        // The cut is empty when the name also begins with the layout name. The contains test keeps
        // out repeats, including a second entry for the standard style already at the head of the
        // list.
        if (!style.isEmpty() && !names.contains(style))
            names << style;
    }
    return names;
}

bool LayoutExists(const QString& name) {
    return core::MainDb()
               .scalar(QStringLiteral("select count(*) from wq_prn_dict where name=:name"), {{"name", name}})
               .toInt() > 0;
}

StyleSwitches LoadStyleSwitches(const QString& styleName, const QString& layoutName) {
    StyleSwitches s;
    // The keys carry the style name even for the standard style, although its rows are stored
    // under the bare layout name. SaveStyle builds the same prefix, and the two must stay alike or
    // saved switches are no longer found.
    const QString prefix = styleName.trimmed() + layoutName;
    s.printTitle = true;
    s.noAddress = core::GetConfigValue(prefix + QStringLiteral("PRN_NOTADDR"), QStringLiteral("0")) == u"1";
    s.landscape = core::GetConfigValue(prefix + QStringLiteral("PRN_PAPDIRECT"), QStringLiteral("0")) == u"1";
    if (styleName.trimmed() == kStandardStyle) {
        s.paper = core::RegValue(QStringLiteral("prn_pagesize"), QStringLiteral("默认"), QStringLiteral("0"));
        // Length and width are read only for a custom paper size; for any other paper they stay
        // empty.
        if (s.paper == u"自定义") {
            s.length =
                core::RegValue(QStringLiteral("prn_orderlen"), QStringLiteral("297"), QStringLiteral("0"));
            s.width =
                core::RegValue(QStringLiteral("prn_orderwidth"), QStringLiteral("210"), QStringLiteral("0"));
        }
    } else {
        s.paper = core::GetConfigValue(prefix + QStringLiteral("PSIZE"), QStringLiteral("默认"));
        if (s.paper == u"自定义") {
            s.length = core::GetConfigValue(prefix + QStringLiteral("H"), QStringLiteral("297"));
            s.width = core::GetConfigValue(prefix + QStringLiteral("W"), QStringLiteral("210"));
        }
    }
    return s;
}

// Works in a fixed order: the name is checked before anything is written, then the row being
// edited is posted, then the switches are stored, and last come the rows. A refusal therefore
// leaves the configuration and the table as they were.
StyleSaveResult SaveStyle(db::Dataset& items, const QString& shownLayout, const QString& styleName,
                          const QString& layoutName, const StyleSwitches& switches) {
    const QString style = styleName.trimmed();
    if (style.isEmpty()) {
        ui::ShowMessage(QStringLiteral("样式名称不能为空"));
        return StyleSaveResult::Refused;
    }
    const bool standard = style == kStandardStyle;
    const QString target = standard ? layoutName : style + layoutName;
    // The limit applies to style and layout name together, so the message gives what is left for
    // the style: with PRN_SELL, 8 characters long, that is 52 - 8 = 44.
    if (target.size() > kLayoutNameMax) {
        ui::ShowMessage(QStringLiteral("样式名称太长,最多%1个字").arg(kLayoutNameMax - layoutName.size()));
        return StyleSaveResult::Refused;
    }
    // A row still in edit is posted first, so that its values are among those applied or copied
    // below.
    if (items.state() == db::Dataset::State::Edit || items.state() == db::Dataset::State::Insert)
        items.post();

    const QString keyPrefix = style + layoutName;
    core::SetConfigValue(keyPrefix + QStringLiteral("PRN_PAPDIRECT"), Flag(switches.landscape));
    core::SetConfigValue(keyPrefix + QStringLiteral("PRN_NOTTITLE"), Flag(switches.printTitle));
    core::SetConfigValue(keyPrefix + QStringLiteral("PRN_NOTADDR"), Flag(switches.noAddress));
    // The standard style's paper is not stored here: LoadStyleSwitches takes it from the registry,
    // where StorePrintSettings writes it.
    if (!standard) {
        core::SetConfigValue(keyPrefix + QStringLiteral("PSIZE"), switches.paper.trimmed());
        if (switches.paper.trimmed() == u"自定义") {
            core::SetConfigValue(keyPrefix + QStringLiteral("H"), switches.length.trimmed());
            core::SetConfigValue(keyPrefix + QStringLiteral("W"), switches.width.trimmed());
        }
    }

    if (target == shownLayout) {
        db::ApplyUpdatesInTransaction({&items});
        return StyleSaveResult::AppliedToShown;
    }
    // The grid shows another layout: its values go into the rows of the style named, and the
    // edits of the layout shown stay pending for its own save.
    db::Connection& c = core::MainDb();
    // Decides both the path in the loop and the result reported, so it is read before the first
    // insert could make the name exist.
    const bool exists = LayoutExists(target);
    db::Transaction tx(c);
    for (int r = 0; r < items.recordCount(); ++r) {
        const QVariantMap params = ParamsOf(ItemAt(items, r), target);
        // Rows are matched by field_name. A new style skips the update and goes straight to the
        // insert. In an existing one, a field without a row updates nothing and is inserted
        // instead: with five stored fields and six in the grid, five are updated and one is added.
        // Stored fields that the grid lacks are left alone.
        if (exists && c.execSql(QStringLiteral("update wq_prn_dict set seq_no=:seq_no,item_name=:item_name,"
                                               "item_len=:item_len,item_align=:item_align where name=:name "
                                               "and field_name=:field_name"),
                                params) > 0)
            continue;
        c.execSql(
            QStringLiteral("insert into wq_prn_dict (name,seq_no,item_name,field_name,item_len,item_type,"
                           "item_align) values(:name,:seq_no,:item_name,:field_name,:item_len,"
                           ":item_type,:item_align)"),
            params);
    }
    tx.commit();
    return exists ? StyleSaveResult::UpdatedStyle : StyleSaveResult::Created;
}

bool DeleteStyle(const QString& styleName, const QString& layoutName) {
    const QString style = styleName.trimmed();
    if (style.isEmpty()) {
        ui::ShowMessage(QStringLiteral("请选择样式!"));
        return false;
    }
    // The standard layout is what a print type uses when no style is chosen, so it is refused
    // here.
    if (style == kStandardStyle) {
        ui::ShowMessage(QStringLiteral("标准样式不能删除"));
        return false;
    }
    // Uses the same style + layout name that SaveStyle writes, so the standard layout and other
    // styles keep their rows.
    core::MainDb().execSql(QStringLiteral("delete from wq_prn_dict where name=:name"),
                           {{QStringLiteral("name"), style + layoutName}});
    return true;
}

} // namespace printing
