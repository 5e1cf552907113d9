// The installation database as corvex-initdb creates it: the base schema, its functions and
// its seed rows, checked against the copy every database test starts from.
#include "core/InstallDatabase.h"
#include "core/Password.h"
#include "core/Upgrade.h"
#include "db/DbError.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Every table of the base schema: primary key columns, then each column in order as
// name:type[!][=default]; type i integer, s smallint, f double precision, t timestamp,
// b binary blob, cN char(N), vN varchar(N); "!" not null.
struct TableShape {
    // Lower case, because the catalog names are lowered before they are used as keys for the
    // comparison.
    const char* name;
    // Column names separated by single spaces, in the order of the key's segments rather than of
    // the table's columns. An empty string states that the table has no primary key, since joining
    // no segments also gives an empty string.
    const char* primaryKey;
    // Single spaces matter: the tokens are split, merged with the upgrade's columns and joined
    // again before being compared as one string with the catalog. For example "sts:c1='0'" is a
    // nullable char(1) whose default is '0', and "id:i!" is an integer that refuses null.
    const char* columns;
};
// The shapes here are those before the upgrade, while the tested database is already upgraded, so
// a column added or widened by an upgrade step belongs in the two lists below and not here. The
// table names also form the list of permitted tables: a new base table without a row here fails
// the name comparison.
const TableShape kTables[] = {
    {"jx_paylisttemp", "",
     "store_no:v8 client_id:i order_no:v20 ctype:c1 cctype:v20 order_date:t pay_id:s "
     "money_m:f money_s:f money_no:f sts_time:t"},
    {"jx_payother", "store_no rec_no",
     "store_no:c5! rec_no:i! client_id:i pay_id:i ctype:c1 money_m:f log_time:t remark:v100 "
     "trans_flag:c1='0'"},
    {"jx_uptbooklist", "",
     "store_no:c5 book_id:i ctype:c1 trans_flag:c1='0' sts_time:t=current_timestamp "
     "book_num:i"},
    {"tblplus1", "", "book_id:i profes_id:v20 profes_name:v60 class_id:v20 class_name:v60 trans_flag:c1='0'"},
    {"wq_bookimg", "store_no book_id btype", "store_no:c5! book_id:i! btype:c1! bcontent:b"},
    {"wq_bookinfo", "store_no id",
     "store_no:c5! id:i! isbn:v20 self_no:v50 name:v100 name_jp:v100 publish:v20 author:v50 "
     "translator:v50 price:f in_price:f cost_price:f discount:f=1.0 in_discount:f=1.0 "
     "fst_price:f=1.0 busi_class:v30 self_class:v30 book_class:v30 isbn_class:i=0 media:v30 "
     "book_size:v30 book_set:v30 pack:i=0 publish_date:t pub_time:v20 print_time:i=1 "
     "paper_count:v20 page_word:v20 print_count:v20 seri_name:v50 seq_no:v20 issue_no:v20 "
     "cover:i=0 remark:v100 fst_lib:i=0 sts:c1='0' input_time:t=current_timestamp sts_time:t "
     "trans_time:t trans_flag:c1='0' ctype:c1 end_time:t"},
    {"wq_busclass", "id name", "id:i! name:v30! taxrate:f"},
    {"wq_client", "store_no id",
     "store_no:c5! id:i! ctype:c1 name:v100 name_jp:v100 cclass:v30 province:v30 city:v30 "
     "phone:v50 fax:v50 postcode:v10 address:v100 contact:v50 email:v50 web:v50 remark:v100 "
     "money:v50 sub_money:f=0 tot_money:f=0 ibdiscount:f=1.0 bank:v50 bank_name:v50 "
     "bank_no:v50 tax_no:v30 salesman:v50 station:v30 member_no:v30 member_class:v30 "
     "build_date:t in_date:t dg_no:v30 zz_money:v30 ff_man:v30 blurb:v100 seekmark:c1 "
     "sts:c1='0' trans_flag:c1='0' sub_lib:i=0 sts_time:t trans_time:t parent_id:i"},
    {"wq_configure", "", "name:v100! myvalue:v1000"},
    {"wq_dict", "name key_id", "name:v30! key_id:i! key_word:v30"},
    {"wq_dictsts", "name key_id", "name:v30! key_id:i! key_word:v30"},
    {"wq_lib_info", "store_no id", "id:i! lib_name:v30 store_no:c5! remark:v100"},
    {"wq_libup", "store_no book_id lib_no",
     "store_no:c5! book_id:i! lib_no:s! lib:i=0 fst_lib:i=0 recal_lib:i=0 lib_low:i=0 "
     "lib_position:v40 sts:c1 sts_time:t trans_flag:c1='0' trans_time:t row_id:i"},
    {"wq_libup_history", "row_id",
     "row_id:i! store_no:c5 book_id:i lib_no:i lib:i lib_low:i sts:c1 sts_time:t "
     "lib_position:v40 operator:v20 trans_flag:c1='0'"},
    {"wq_loading", "store_no order_no",
     "store_no:c5! order_no:v20! client_id:i order_date:t mode_id:i sent_mode:v30 "
     "other_fee:f=0 rate:f to_date:t discount:f resp_no:v20 remark:v60 book_sum:i money_m:f "
     "money_s:f money_no:f money_pf:f=0 rec_num:i print_num:i=0 operator:v20 ctype:c1 "
     "cflag:c1 client_ono:v30 sts:c1='0' sts_time:t=current_timestamp trans_flag:c1='0' "
     "trans_time:t"},
    {"wq_loadmemo", "store_no order_no seq_no",
     "store_no:c5! order_no:v20! seq_no:s! book_id:i isbn:v50 book_name:v200 publish:v50 "
     "price:f discount:f book_num:i money_m:f money_s:f lib_no:s lib_position:v40 "
     "tempnumber:i=0 originnumber:i=0 exch_rate:f=0 sell_num:i=0 pack:v20 sts:c1='0' "
     "sts_time:t trans_flag:c1='0' trans_time:t remark:v100 client_id:i ctype:c1"},
    {"wq_log", "", "op_type:v40 order_no:v60 op_name:v20 op_date:t"},
    {"wq_maxid", "ctype", "ctype:v40! max_id:i!"},
    {"wq_operator", "store_no id",
     "store_no:c5! id:v10! name:v12 pass:v128 ibposition:v20 rank:v2 department:v20 sts:c1 "
     "sts_time:t"},
    {"wq_operatormemo", "store_no id yourright", "id:v10! yourright:v30! cflag:c1 store_no:c5!"},
    {"wq_ordermaxid", "ctype order_date", "ctype:v60! order_date:v30! max_id:i!"},
    {"wq_pay", "store_no order_no",
     "order_no:v20! client_id:i order_date:t remark:v100 pay_id:i check_nbr:v30 "
     "invoice_nbr:v30 money_sum:f money_pay:f money_no:f ctype:c1 rec_num:i operator:v20 "
     "print_num:i=0 store_no:c5! trans_flag:c1='0' sts:c1='0' sts_time:t trans_time:t "
     "cflag:c1"},
    {"wq_paymemo", "store_no order_no seq_no",
     "order_no:v20! seq_no:i! store_no:c5! sub_order_no:v25 money_sum:f money_pay:f "
     "money_no:f ctype:c1 trans_flag:c1='0' sts:c1 sts_time:t"},
    {"wq_prn_dict", "name field_name",
     "name:v52! seq_no:s item_name:v30 field_name:v25! item_len:s item_type:c1 item_align:v8"},
    {"wq_publish", "pub_no", "pub_no:v10! name:v20 full_name:v100 pub_class:v20"},
    {"wq_remark", "store_no rec_no",
     "title:v50 remarkdate:t markman:v20 content:v200 client_id:i rec_no:i! store_no:c5! "
     "sts:c1 sts_time:t trans_flag:c1 trans_time:t"},
    {"wq_reserve", "name", "name:v30! max_id:i"},
    {"wq_sell", "store_no order_no",
     "store_no:c5! order_no:v20! client_id:i order_date:t mode_id:i sent_mode:v30 "
     "other_fee:f=0 rate:f to_date:t discount:f remark:v60 book_sum:i money_m:f money_s:f "
     "money_no:f money_pf:f=0 rec_num:i print_num:i=0 operator:v20 ctype:c1 cflag:c1 "
     "client_ono:v30 sts:c1='0' sts_time:t=current_timestamp trans_flag:c1='0' trans_time:t"},
    {"wq_sellmemo", "store_no order_no seq_no",
     "store_no:c5! order_no:v20! seq_no:s! book_id:i isbn:v50 book_name:v200 publish:v50 "
     "price:f discount:f book_num:i money_m:f money_s:f lib_no:s lib_position:v40 "
     "tempnumber:i=0 originnumber:i=0 exch_rate:f=0 sell_num:i=0 pack:v20 sts:c1='0' "
     "sts_time:t trans_flag:c1='0' trans_time:t remark:v100 client_id:i ctype:c1"},
    {"wq_store", "id", "id:i! store_no:c5! store_name:v50 remark:v100"},
};

// What the schema upgrade from 3.2 to 6.6 changes: widened columns, then the columns it appends
// to each table in step order (two tables are wholly its own).
const std::pair<const char*, const char*> kWidened[] = {
    {"jx_paylisttemp", "order_no:v90"},
    {"wq_loading", "remark:v90"},
    {"wq_sell", "remark:v90"},
};
// jx_classorder and jx_moneypfmemo have no row in kTables, so their entries hold the complete
// column list. For the other tables an entry holds just what is appended, and its order has to
// follow the field positions in the database.
const std::pair<const char*, const char*> kUpgradeColumns[] = {
    {"jx_classorder",
     "department:v50 course_name:v50 book_name:v100 book_id:i! publish:v20 author:v50 pub_time:v20 price:f=0 "
     "isbn:v20 course_type:v20 class_name:v50 class_id:i! book_num:i=0 remark:v50 store_no:v5! order_no:v20! "
     "seq_no:i! sts:v1='0' ctype:c1='0' sts_time:t discount:f=1.0"},
    {"jx_moneypfmemo",
     "seq_no:i book_id:i in_store_no:c5 in_order_no:v20 in_seq_no:i in_order_date:t in_ctype:c1 "
     "in_book_num:i "
     "in_price:f in_discount:f in_client_id:i out_store_no:c5 out_order_no:v20 out_seq_no:i out_order_date:t "
     "out_ctype:c1 out_book_num:i out_price:f out_discount:f out_client_id:i cal_time:t upt_date:t "
     "book_name:v200"},
    {"jx_paylisttemp", "rec_no:i resp_no:v20 client_ono:v15 remark:v100"},
    {"jx_payother", "operator:v12 member_no:v30"},
    {"jx_uptbooklist", "repl_book_id:i=0"},
    {"wq_bookimg", "trans_flag:c1='0' trans_time:t"},
    {"wq_bookinfo", "sale_discount:f=1.0 in_mode:v20 last_uptname:v20"},
    {"wq_client", "department:v60 busiman:v50"},
    {"wq_loading", "salesman:v12 last_uptname:v20 add_mesg:v120 add_mesg1:v60 add_mesg2:v60 cal_flag:v1='0' "
                   "invoice_mno:f=0.0"},
    {"wq_loadmemo", "pack_num:i=0 pay_num:i=0 in_mode:v20 sel_sts:i=0 add_mesg:v80 resp_no:v20"},
    {"wq_operatormemo", "rightname:v20"},
    {"wq_pay", "last_uptname:v20"},
    {"wq_paymemo", "order_type:v1"},
    {"wq_sell",
     "cal_flag:v1='0' resp_no:v20 salesman:v12 last_uptname:v20 add_mesg:v120 add_mesg1:v60 add_mesg2:v60 "
     "invoice_mno:f=0.0"},
    {"wq_sellmemo", "pack_num:i=0 pay_num:i=0 in_mode:v20 sel_sts:i=0 add_mesg:v80 resp_no:v20"},
};

// The columns of a table at version 6.6: the base columns with the widened ones, then the
// upgrade's own.
std::string upgradedColumns(const char* table, const char* baseColumns) {
    // Skipping empty parts matters for the tables that exist through the upgrade alone: they pass
    // "" as base columns, which would otherwise split into one empty token and leave a leading
    // space in the result.
    QStringList columns = QString::fromLatin1(baseColumns).split(u' ', Qt::SkipEmptyParts);
    // A widened column is replaced where it stands, so its position is kept. For wq_sell the token
    // "remark:v60" becomes "remark:v90" between discount and book_sum, with the columns around it
    // untouched.
    for (const auto& [t, column] : kWidened) {
        // The conversion to std::string makes this a comparison of text. Two const char pointers
        // would be compared by address.
        if (std::string(t) != table)
            continue;
        // The part before the first colon is the column name, which has to match in full, so
        // "remark" does not touch "remarkdate".
        const QString name = QString::fromLatin1(column).section(u':', 0, 0);
        for (QString& c : columns)
            if (c.section(u':', 0, 0) == name)
                c = QString::fromLatin1(column);
    }
    // Added columns go to the end, after the replacements, as a column added to an existing table
    // takes the next field position. A table without an entry in either list comes back with its
    // base columns unchanged.
    for (const auto& [t, added] : kUpgradeColumns)
        if (std::string(t) == table)
            columns << QString::fromLatin1(added).split(u' ');
    // Joining with one space gives the same form as the list built from the catalog, so that both
    // sides can be compared as plain strings and a failure prints the two column lists in full.
    return columns.join(u' ').toStdString();
}

// Indexes beyond the primary keys: name, then "[unique ]table (columns)".
const std::pair<const char*, const char*> kIndexes[] = {
    {"jx_paylisttemp_client_idx", "jx_paylisttemp (store_no, client_id)"},
    {"jx_paylisttemp_ststime_idx", "jx_paylisttemp (sts_time)"},
    {"jx_paylisttemp_recno_idx", "jx_paylisttemp (rec_no)"},
    {"jx_payother_client_idx", "jx_payother (store_no, client_id, ctype)"},
    {"jx_uptbooklist_send_idx", "jx_uptbooklist (store_no, trans_flag, ctype)"},
    {"jx_uptbooklist_trans_idx", "jx_uptbooklist (trans_flag, sts_time)"},
    {"jx_uptbooklist_book_idx", "jx_uptbooklist (book_id)"},
    {"tblplus1_book_idx", "tblplus1 (book_id)"},
    {"wq_bookinfo_isbn_idx", "wq_bookinfo (isbn)"},
    {"wq_bookinfo_selfno_idx", "wq_bookinfo (self_no)"},
    {"wq_bookinfo_name_idx", "wq_bookinfo (name)"},
    {"wq_bookinfo_id_idx", "wq_bookinfo (id)"},
    {"wq_bookinfo_trans_idx", "wq_bookinfo (store_no, trans_flag)"},
    {"wq_bookinfo_namejp_idx", "wq_bookinfo (name_jp)"},
    {"wq_bookinfo_seqno_idx", "wq_bookinfo (seq_no)"},
    {"wq_bookinfo_issueno_idx", "wq_bookinfo (issue_no)"},
    {"wq_bookinfo_publish_idx", "wq_bookinfo (publish)"},
    {"wq_bookinfo_class_idx", "wq_bookinfo (self_class, book_class)"},
    {"wq_bookinfo_busiclass_idx", "wq_bookinfo (busi_class)"},
    {"wq_client_memberno_idx", "wq_client (ctype, member_no)"},
    {"wq_client_name_idx", "wq_client (store_no, ctype, name)"},
    {"wq_client_ctypename_idx", "wq_client (ctype, name)"},
    {"wq_client_trans_idx", "wq_client (store_no, trans_flag)"},
    {"wq_configure_name_idx", "wq_configure (name)"},
    {"wq_dict_word_uidx", "unique wq_dict (name, key_word)"},
    {"wq_lib_info_name_uidx", "unique wq_lib_info (store_no, lib_name)"},
    {"wq_libup_book_idx", "wq_libup (book_id)"},
    {"wq_libup_trans_idx", "wq_libup (store_no, trans_flag, sts_time)"},
    {"wq_libup_history_sts_idx", "wq_libup_history (store_no, sts)"},
    {"wq_libup_history_book_idx", "wq_libup_history (store_no, book_id, lib_no)"},
    {"wq_libup_history_time_idx", "wq_libup_history (sts_time)"},
    {"wq_loading_client_idx", "wq_loading (store_no, client_id, ctype)"},
    {"wq_loading_date_idx", "wq_loading (store_no, order_date)"},
    {"wq_loading_orderdate_idx", "wq_loading (order_date)"},
    {"wq_loading_trans_idx", "wq_loading (store_no, trans_flag)"},
    {"wq_loadmemo_book_idx", "wq_loadmemo (store_no, book_id, ctype)"},
    {"wq_loadmemo_ststime_idx", "wq_loadmemo (store_no, sts_time)"},
    {"wq_loadmemo_client_idx", "wq_loadmemo (store_no, client_id)"},
    {"wq_sell_client_idx", "wq_sell (store_no, client_id, ctype)"},
    {"wq_sell_clientono_idx", "wq_sell (client_ono, ctype)"},
    {"wq_remark_date_idx", "wq_remark (store_no, remarkdate)"},
    {"wq_sell_date_idx", "wq_sell (store_no, order_date)"},
    {"wq_sell_orderdate_idx", "wq_sell (order_date)"},
    {"wq_sell_walkin_idx", "wq_sell (store_no, client_id, ctype, order_date)"},
    {"wq_sell_datedesc_idx", "descending wq_sell (store_no, order_date)"},
    {"wq_loading_datedesc_idx", "descending wq_loading (store_no, order_date)"},
    {"wq_pay_datedesc_idx", "descending wq_pay (store_no, order_date)"},
    {"wq_sellmemo_time_idx", "wq_sellmemo (sts_time)"},
    {"wq_sellmemo_kind_idx", "wq_sellmemo (ctype, sts)"},
    {"wq_loadmemo_time_idx", "wq_loadmemo (sts_time)"},
    {"wq_log_typedate_idx", "wq_log (op_type, op_date)"},
    {"wq_sell_trans_idx", "wq_sell (store_no, trans_flag)"},
    {"wq_sellmemo_book_idx", "wq_sellmemo (store_no, book_id, ctype)"},
    {"wq_sellmemo_ststime_idx", "wq_sellmemo (store_no, sts_time)"},
    {"wq_sellmemo_rent_idx", "wq_sellmemo (store_no, ctype, client_id, sts)"},
    {"wq_sellmemo_client_idx", "wq_sellmemo (store_no, client_id)"},
    {"wq_sellmemo_trans_idx", "wq_sellmemo (store_no, trans_flag, sts_time)"},
    {"wq_pay_client_idx", "wq_pay (store_no, client_id, ctype)"},
    {"wq_pay_trans_idx", "wq_pay (store_no, trans_flag)"},
    {"wq_pay_orderdate_idx", "wq_pay (order_date)"},
    {"wq_paymemo_suborder_idx", "wq_paymemo (store_no, sub_order_no, ctype)"},
    {"wq_prn_dict_seq_idx", "wq_prn_dict (name, seq_no)"},
    {"wq_publish_name_idx", "wq_publish (name)"},
    {"wq_remark_client_idx", "wq_remark (store_no, client_id)"},
    {"wq_store_no_uidx", "unique wq_store (store_no)"},
    {"wq_store_name_uidx", "unique wq_store (store_name)"},
    // Created by the schema upgrade.
    {"jx_payotherlogtime_idx", "jx_payother (log_time)"},
    {"jx_payotherremark_idx", "jx_payother (remark)"},
    {"jx_payotherpayid_idx", "jx_payother (pay_id)"},
    {"wqsellcalflag_idx", "wq_sell (cal_flag)"},
    {"wq_bookimgtransflag_idx", "wq_bookimg (trans_flag)"},
    {"jxclassorder_idx", "unique jx_classorder (store_no, order_no, seq_no)"},
    {"wqlog_opdate_idx", "wq_log (op_date)"},
    {"wqlog_orderno_idx", "wq_log (order_no)"},
    {"jxmoneypfmemoin_idx", "jx_moneypfmemo (in_store_no, in_order_no, in_seq_no)"},
    {"jxmoneypfmemoout_idx", "jx_moneypfmemo (out_store_no, out_order_no, out_seq_no)"},
    {"jx_moneypfmemoorderdatein_idx", "jx_moneypfmemo (in_order_date)"},
    {"jx_moneypfmemoorderdateout_idx", "jx_moneypfmemo (out_order_date)"},
    {"jxmoneypfmemoseqno_idx", "jx_moneypfmemo (seq_no)"},
    {"jxmoneypfmemobookid_idx", "jx_moneypfmemo (book_id)"},
    {"jx_payothermemberno_idx", "jx_payother (member_no)"},
    {"wq_loadingcalflag_idx", "wq_loading (cal_flag)"},
    {"jx_moneypfbookname_idx", "jx_moneypfmemo (book_name)"},
    {"wq_payststime_idx", "wq_pay (sts_time)"},
};

using Strings = std::vector<std::string>;

// The separator is put before a part once there is already text, which leaves none at either end.
// The parts "store_no" and "id" give "store_no id", the form used by TableShape::primaryKey, and
// an empty list gives an empty string.
std::string joined(const Strings& parts) {
    std::string all;
    for (const std::string& p : parts)
        all += (all.empty() ? "" : " ") + p;
    return all;
}

// Turns the field type of the Firebird catalog into the letters used in kTables. The length counts
// characters, not bytes, and is used for the two character types alone: type 37 with length 20
// becomes "v20", type 14 with length 5 becomes "c5".
QString typeCode(int type, int subType, int length) {
    switch (type) {
    case 7:
        return QStringLiteral("s");
    case 8:
        return QStringLiteral("i");
    case 27:
        return QStringLiteral("f");
    case 35:
        return QStringLiteral("t");
    case 261:
        // A blob of another sub type gets a code that no expected column uses, so a text blob in
        // place of a binary one is reported as a difference.
        return subType == 0 ? QStringLiteral("b") : QStringLiteral("blob%1").arg(subType);
    case 14:
        return QStringLiteral("c%1").arg(length);
    case 37:
        return QStringLiteral("v%1").arg(length);
    default:
        // An unlisted type keeps its number in the code, so the failed comparison shows which type
        // was found instead of dropping the column.
        return QStringLiteral("?%1").arg(type);
    }
}

// Shortens queries on the connection that WQdb() gives to one value, one text or one column of
// values. The expected results can then be written as literals next to the statement.
class InstallDatabaseTest : public test::DbTest {
protected:
    QVariant value(const QString& sql, const QVariantMap& params = {}) { return WQdb().scalar(sql, params); }
    // Trimming removes the blanks that pad a char(N) value to its full width, so it can be
    // compared with a short literal. Leading blanks go as well, and a null reads as an empty
    // string.
    std::string text(const QString& sql, const QVariantMap& params = {}) {
        return value(sql, params).toString().trimmed().toStdString();
    }
    // Collects the first column of the result in the order the rows arrive. Statements that can
    // return several rows therefore need an order by for the comparison with a fixed list to be
    // stable.
    Strings column(const QString& sql, const QVariantMap& params = {}) {
        Strings values;
        // The parameters are bound by name, so a key "s" in the map fills ":s" in the statement.
        db::Query q = WQdb().exec(sql, params);
        while (q.next())
            values.push_back(q.value(0).toString().trimmed().toStdString());
        return values;
    }
};

// Rebuilds each table's column list from the system tables in the notation of kTables and compares
// it as one string, so a wrong type, length, default, null rule or position fails alike. Comparing
// the table names at the end catches a table that nobody listed.
TEST_F(InstallDatabaseTest, TablesHaveExactlyTheUpgradedColumnsInOrder) {
    std::map<QString, QStringList> actual;
    // A column takes its type from the domain named by rdb$field_source, while its null flag and
    // default may stand on the column or on that domain; the coalesce calls look at the column
    // first. System tables and views are filtered out. Sorting by field position is what makes the
    // column order testable.
    db::Query q = WQdb().exec(QStringLiteral(
        "select trim(rf.rdb$relation_name), trim(rf.rdb$field_name), f.rdb$field_type, f.rdb$field_sub_type, "
        "f.rdb$character_length, coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0), "
        "coalesce(rf.rdb$default_source, f.rdb$default_source) "
        "from rdb$relation_fields rf join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
        "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null "
        "order by rf.rdb$relation_name, rf.rdb$field_position"));
    while (q.next()) {
        // The parts are put together in the order of the notation: name, colon, type, then "!" and
        // the default. A null length converts to 0, which does no harm because typeCode reads the
        // length for character columns alone.
        QString token = q.value(1).toString().toLower() + u':' +
                        typeCode(q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt());
        if (q.value(5).toInt() == 1)
            token += u'!';
        // The catalog keeps the source text of the default clause, keyword included. Cutting after
        // the first blank turns "default 1.0" into "1.0", and lowering the case makes
        // CURRENT_TIMESTAMP match the expected token. A column without a default has no text here
        // and gets no "=" part.
        QString def = q.value(6).toString().trimmed();
        if (!def.isEmpty())
            token += u'=' + def.mid(def.indexOf(u' ') + 1).trimmed().toLower();
        // The first column of a table creates its entry and later ones are appended, so the list
        // keeps the field position order of the query.
        actual[q.value(0).toString().toLower()] << token;
    }

    Strings expectedNames;
    for (const TableShape& t : kTables) {
        // The names are gathered during the column checks and compared as a whole after both
        // loops.
        expectedNames.push_back(t.name);
        // Indexing the map adds an empty entry for a table that is not in the database. Such a
        // table is thus reported by this comparison, as an empty column list, and not by the
        // comparison of names further down.
        EXPECT_EQ(actual[QString::fromLatin1(t.name)].join(u' ').toStdString(),
                  upgradedColumns(t.name, t.columns))
            << t.name;
        // Reads the columns of the primary key in segment order. The catalog stores unquoted names
        // in upper case, hence toUpper on the parameter and lower on the result.
        const Strings pk =
            column(QStringLiteral("select lower(trim(s.rdb$field_name)) from rdb$relation_constraints c "
                                  "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                                  "where c.rdb$constraint_type = 'PRIMARY KEY' and c.rdb$relation_name = :t "
                                  "order by s.rdb$field_position"),
                   {{QStringLiteral("t"), QString::fromLatin1(t.name).toUpper()}});
        // The order counts: a key on (id, store_no) would fail where "store_no id" is expected.
        EXPECT_EQ(joined(pk), t.primaryKey) << t.name;
    }
    // These two tables come entirely from the upgrade, so the base columns are empty and the
    // expected list is exactly their entry in kUpgradeColumns.
    for (const char* table : {"jx_classorder", "jx_moneypfmemo"}) {
        expectedNames.push_back(table);
        EXPECT_EQ(actual[QString::fromLatin1(table)].join(u' ').toStdString(), upgradedColumns(table, ""))
            << table;
    }
    Strings actualNames;
    for (const auto& [name, columns] : actual)
        actualNames.push_back(name.toStdString());
    // The map already yields its names sorted, but the expected names end with the two upgrade
    // tables and so need sorting. The names are plain lower case ASCII, for which QString and
    // std::string sort alike.
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(actualNames, expectedNames);
}

// Compares the indexes in both directions: each listed one must exist with the stated table,
// columns and kind, and each one found must be listed. An index added to the schema or to an
// upgrade step needs its row in kIndexes.
TEST_F(InstallDatabaseTest, IndexesServeTheLookups) {
    std::map<QString, QString> actual;
    // Indexes that back a constraint are left out by the not exists clause, which is why primary
    // keys do not appear in kIndexes. The join with the segments returns one row per indexed
    // column, sorted so that the columns of an index arrive together and in key order.
    db::Query q = WQdb().exec(QStringLiteral(
        "select lower(trim(i.rdb$index_name)), coalesce(i.rdb$unique_flag, 0), coalesce(i.rdb$index_type, "
        "0), "
        "lower(trim(i.rdb$relation_name)), "
        "lower(trim(s.rdb$field_name)) from rdb$indices i "
        "join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
        "where coalesce(i.rdb$system_flag, 0) = 0 and not exists (select 1 from rdb$relation_constraints c "
        "where c.rdb$index_name = i.rdb$index_name) "
        "order by i.rdb$index_name, s.rdb$field_position"));
    // Collected apart from the head of the description, because the column list can be written
    // just after the last segment has been read.
    std::map<QString, QStringList> fields;
    while (q.next()) {
        const QString name = q.value(0).toString();
        // An index over several columns comes back on several rows with the same name, and the
        // kind and the table are taken from the first of them.
        if (!actual.count(name))
            actual[name] = (q.value(1).toInt() == 1 ? QStringLiteral("unique ") : QString()) +
                           (q.value(2).toInt() == 1 ? QStringLiteral("descending ") : QString()) +
                           q.value(3).toString();
        // Runs for each row, so wq_prn_dict_seq_idx collects "name" and then "seq_no".
        fields[name] << q.value(4).toString();
    }
    // Completes the text in the notation of kIndexes. For wq_dict_word_uidx the head "unique
    // wq_dict" and the fields name and key_word give "unique wq_dict (name, key_word)".
    for (auto& [name, text] : actual)
        text += QStringLiteral(" (") + fields[name].join(QStringLiteral(", ")) + u')';

    // Filled while the expected indexes are checked and then used to find surplus ones.
    std::set<std::string> expected;
    for (const auto& [name, text] : kIndexes) {
        expected.insert(name);
        // Uses find and not the subscript operator, since an entry created here for a missing
        // index would turn up again as an unexpected one in the last loop.
        const auto found = actual.find(QString::fromLatin1(name));
        // A missing index is reported as "(missing)" against its expected text, and the loop goes
        // on, so one run shows all differences.
        EXPECT_EQ(found == actual.end() ? std::string("(missing)") : found->second.toStdString(), text)
            << name;
    }
    for (const auto& [name, text] : actual)
        EXPECT_TRUE(expected.count(name.toStdString())) << "unexpected index " << name.toStdString();
}

// Compares the seeded rows with literal values. Several fields are joined into one string per row,
// and a null field would make the whole string null in SQL, so an unset field fails the comparison
// too.
TEST_F(InstallDatabaseTest, SeedRowsOfANewInstallation) {
    // Bound to ":s" in the statements below that look at the rows of the seeded store.
    const QVariantMap store{{QStringLiteral("s"), QStringLiteral("80001")}};
    // Only the store number and the version are seeded, the version already brought to the
    // current one by the upgrade, which also marks the index script it checked the database
    // against and counts the seed corrections it made; every other setting (SYS_FSTLOGIN
    // included, so that the first-login hint shows) comes from its first reader.
    QFile indexScript(core::SchemaFolder() + QStringLiteral("/02-indexes.sql"));
    QFile triggerScript(core::SchemaFolder() + QStringLiteral("/03-functions.sql"));
    // Asserted rather than expected: without both scripts the checksum below would be computed
    // from empty data and the failure would point at the wrong place.
    ASSERT_TRUE(indexScript.open(QIODevice::ReadOnly));
    ASSERT_TRUE(triggerScript.open(QIODevice::ReadOnly));
    // The sum is computed from the scripts in the schema folder instead of being written down
    // here, so editing an index or a trigger script needs no change in this test. The order of the
    // arguments is indexes first, then triggers.
    const QString scriptSum = core::BaseScriptSum(indexScript.readAll(), triggerScript.readAll());
    // The list is complete, so a further setting written by the installation fails here as well.
    EXPECT_EQ(column(QStringLiteral("select name || '=' || myvalue from wq_configure order by name")),
              (Strings{"IDXSCRIPTSUM=" + scriptSum.toStdString(), "SEEDFIXES=2", "STORE_NO=80001",
                       "WQVERSION=6.6"}));
    // CLIENT stands at 2 because two clients are seeded below with the ids 1 and 2. Seeding
    // another one means raising the counter too, or the next id handed out would already be in
    // use.
    EXPECT_EQ(column(QStringLiteral("select ctype || '=' || max_id from wq_maxid order by ctype")),
              (Strings{"ACCOUNT=0", "BOOKINFO=0", "CLIENT=2", "PAYOTHER=0", "REMARK=0"}));

    EXPECT_EQ(column(QStringLiteral("select id || ' ' || store_no || ' ' || store_name from wq_store")),
              Strings{"1 80001 本店"});
    EXPECT_EQ(column(QStringLiteral("select id || ' ' || store_no || ' ' || lib_name from wq_lib_info")),
              Strings{"1 80001 一号仓"});
    // Each string is id, ctype, sts, trans_flag and sub_lib without separators: "1C000" is id 1,
    // ctype C and three zeros. The iif adds " money?" if one of the amounts is not zero or the
    // discount is not 1, so a plain ending covers three more fields.
    EXPECT_EQ(column(QStringLiteral("select id || ctype || sts || trans_flag || sub_lib || "
                                    "iif(sub_money = 0 and tot_money = 0 and ibdiscount = 1, '', ' money?') "
                                    "from wq_client where store_no = :s order by id"),
                     store),
              (Strings{"1C000", "2U000"}));
    // Counts without the store filter, which shows that no client was seeded under another store
    // number.
    EXPECT_EQ(value(QStringLiteral("select count(*) from wq_client")).toInt(), 2);

    // The administrator: a salted hash of the initial password, never the password itself.
    db::Query op = WQdb().exec(
        QStringLiteral(
            "select pass, name, department, rank, sts, sts_time from wq_operator where store_no = :s "
            "and id = '01'"),
        store);
    // Moves to the first row and stops the test if there is none, because the checks that follow
    // read values from that row.
    ASSERT_TRUE(op.next());
    const QString pass = op.value(0).toString();
    // Checked apart from the password itself, so that a stored plain text is told from a hash that
    // fails to match.
    EXPECT_TRUE(core::IsPasswordHash(pass)) << pass.toStdString();
    EXPECT_TRUE(core::CheckPassword(pass, QStringLiteral("907185")));
    // The neighbouring value differs in its last digit alone and must be refused, which shows that
    // the check compares the entire password and does not accept just any input.
    EXPECT_FALSE(core::CheckPassword(pass, QStringLiteral("907186")));
    EXPECT_NE(op.value(2).toString().toStdString(), "分组");
    EXPECT_EQ(op.value(3).toString().toStdString(), "0");
    EXPECT_EQ(op.value(4).toString().trimmed().toStdString(), "0");
    EXPECT_TRUE(op.value(5).toDateTime().isValid());
    // A second row would mean that the id exists twice for this store. The count below then rules
    // out operators with other ids or in other stores.
    EXPECT_FALSE(op.next());
    EXPECT_EQ(value(QStringLiteral("select count(*) from wq_operator")).toInt(), 1);

    // 112 rights, all granted except "retail only".
    EXPECT_EQ(value(QStringLiteral("select count(distinct yourright) from wq_operatormemo "
                                   "where store_no = :s and id = '01'"),
                    store)
                  .toInt(),
              112);
    // With 112 distinct rights for the operator above and 112 rows in total, no right is stored
    // twice and none belongs to another operator or store.
    EXPECT_EQ(value(QStringLiteral("select count(*) from wq_operatormemo")).toInt(), 112);
    EXPECT_EQ(column(QStringLiteral("select yourright from wq_operatormemo where cflag <> 'Y'")),
              Strings{"ONLYSALE_INPUT"});
    // As no right is stored twice, a count of six means that each of the six names is present.
    EXPECT_EQ(
        value(QStringLiteral("select count(*) from wq_operatormemo where yourright in ('BOOKIN_INPUT', "
                             "'BOOKOUT_INPUT', 'QUERYORDER', 'BACKUPDATA', 'SYSTEM_SET', 'TRANS_SELE')"))
            .toInt(),
        6);
}

// Pins down the ids, words and order of the seeded lists. The query on print layouts at the end
// returns a name when its item_len values add up to 1 to 188, so a layout that grows beyond 188,
// or whose lengths are missing, drops out of the result and is noticed as a missing name.
TEST_F(InstallDatabaseTest, SeededListsTheCodeReliesOn) {
    // The number and the word are joined, so a word moved to another key_id fails although the
    // list still holds the same words.
    EXPECT_EQ(column(QStringLiteral(
                  "select key_id || key_word from wq_dict where name = 'WQ_BOOKOUT' order by key_id")),
              (Strings{"1挂帐", "2支票", "3汇款", "4现金", "5刷卡"}));
    EXPECT_EQ(
        text(QStringLiteral("select key_word from wq_dict where name = 'WQ_BOOKIN_STS' and key_id = 8")),
        "已核");
    EXPECT_EQ(
        text(QStringLiteral("select key_word from wq_dict where name = 'WQ_BOOKINFO_STS' and key_id = 4")),
        "已阅");
    EXPECT_EQ(value(QStringLiteral("select count(*) from wq_dict where name = 'WQ_ISBN'")).toInt(), 22);
    EXPECT_EQ(
        column(QStringLiteral("select key_word from wq_dict where name = 'WQ_UserMode' order by key_id")),
        (Strings{"A类", "分店", "总发"}));
    EXPECT_EQ(value(QStringLiteral("select max_id from wq_reserve where name = 'WQ_BOOKINFO_STS'")).toInt(),
              8);
    EXPECT_EQ(value(QStringLiteral("select count(*) from wq_reserve")).toInt(), 6);

    // Pay modes settled at once carry 1 in list 7; list 1 is left to start-up.
    EXPECT_EQ(
        column(QStringLiteral("select name from wq_busclass where id = 7 and taxrate = 1 order by name")),
        (Strings{"刷卡", "支票", "现金"}));
    // The rows with id 1 must be absent here, so seeding them in the scripts would fail this
    // check.
    EXPECT_EQ(value(QStringLiteral("select count(*) from wq_busclass where id = 1")).toInt(), 0);

    // PRN_BARCONF begins with PRN_ too but is not among the layouts expected at the end of this
    // test. Its rows hold settings, and their item_len values must therefore not add up to a sum
    // from 1 to 188.
    EXPECT_EQ(value(QStringLiteral("select count(*) from wq_prn_dict where name = 'PRN_BARCONF'")).toInt(),
              12);
    // The value is kept in item_align, a varchar(8), and is therefore compared as text: "0.0120"
    // would not match.
    EXPECT_EQ(text(QStringLiteral("select item_align from wq_prn_dict where name = 'PRN_BARCONF' "
                                  "and field_name = 'ET_BARWIDTH'")),
              "0.012");
    // Sorted by seq_no, so the test fixes the order of the columns in the layout as well as their
    // names.
    EXPECT_EQ(
        column(QStringLiteral("select field_name from wq_prn_dict where name = 'PRN_SALE' order by seq_no")),
        (Strings{"book_name", "book_num", "price", "money_s"}));
    // Every order and list that prints has a standard layout that fits an A4 page.
    EXPECT_EQ(column(QStringLiteral("select name from wq_prn_dict where name starting with 'PRN_' or name in "
                                    "('ORDERCLIENTLIST', 'CLASSORDER') group by name having sum(item_len) "
                                    "between 1 and 188 order by name")),
              (Strings{"CLASSORDER",
                       "ORDERCLIENTLIST",
                       "PRN_ACCOUNTLIST",
                       "PRN_BMEMODIST",
                       "PRN_BMEMOHIST",
                       "PRN_BOOKINFO",
                       "PRN_CHGLIB",
                       "PRN_CLIENT",
                       "PRN_CLIENTFUND",
                       "PRN_COVMEMOLIST",
                       "PRN_ENVCLIST",
                       "PRN_FSTORDER",
                       "PRN_LIBUP",
                       "PRN_LIBUPSUM",
                       "PRN_LOG",
                       "PRN_MONEY",
                       "PRN_MONEYLIST",
                       "PRN_MONEYPFALLCLIENT",
                       "PRN_MONEYPFALLPROVIDER",
                       "PRN_MONEYPFDTL",
                       "PRN_ORDER",
                       "PRN_ORDERLIST",
                       "PRN_PAYOTHER",
                       "PRN_SALE",
                       "PRN_SELL",
                       "PRN_TOTCLASSSALE"}));
}

// Inserts rows with little more than their keys and reads back what the database filled in. The
// expected generated numbers start at 1, so the test depends on a fresh copy in which nothing has
// drawn from these generators yet.
TEST_F(InstallDatabaseTest, DefaultsAndGeneratedKeysFillWhatInsertsLeaveOut) {
    WQdb().exec(QStringLiteral("insert into wq_loading (store_no, order_no) values ('80001', 'T1')"));
    // Read the result from the left: sts 0, trans_flag 0, print_num 0, then 0 when both fees are
    // zero, and T when sts_time was filled by its default. A value without a default would turn
    // the joined string into null and fail.
    EXPECT_EQ(
        column(QStringLiteral("select sts || trans_flag || print_num || iif(other_fee = 0 and money_pf = 0, "
                              "'0', 'X') || iif(sts_time is null, 'N', 'T') from wq_loading")),
        Strings{"0000T"});

    WQdb().exec(QStringLiteral("insert into wq_libup (store_no, book_id, lib_no) values ('80001', 5, 1)"));
    // The four zeros are lib, fst_lib, lib_low and trans_flag. R shows that row_id, which the
    // insert leaves out and which has no default in the table, was filled in by the database.
    EXPECT_EQ(column(QStringLiteral("select lib || fst_lib || lib_low || trans_flag || "
                                    "iif(row_id is null, 'N', 'R') from wq_libup")),
              Strings{"0000R"});

    // row_id is the primary key and is not given, so without a generated number this insert would
    // already fail with an error.
    WQdb().exec(QStringLiteral("insert into wq_libup_history (store_no, book_id) values ('80001', 5)"));
    WQdb().exec(QStringLiteral("insert into wq_libup_history (store_no, book_id) values ('80001', 6)"));
    EXPECT_EQ(column(QStringLiteral("select row_id from wq_libup_history order by row_id")),
              (Strings{"1", "2"}));

    // Cost match records are numbered by the upgrade's generator.
    WQdb().exec(QStringLiteral("insert into jx_moneypfmemo (book_id) values (5)"));
    // The second insert shows that the number moves on. Sorting by book_id, which the test sets
    // itself, ties 1 to the first insert and 2 to the second.
    WQdb().exec(QStringLiteral("insert into jx_moneypfmemo (book_id) values (6)"));
    EXPECT_EQ(column(QStringLiteral("select seq_no from jx_moneypfmemo order by book_id")),
              (Strings{"1", "2"}));

    // The seeded store holds id 1, so the next store gets 2.
    WQdb().exec(QStringLiteral("insert into wq_store (store_no, store_name) values ('80002', '二店')"));
    // The insert gives a number and a name but no id, although id is the primary key, so the value
    // comes from the database.
    EXPECT_EQ(value(QStringLiteral("select id from wq_store where store_no = '80002'")).toInt(), 2);
    // The store number is new and the name repeats that of the store just added, so the error can
    // be traced to the unique index on store_name and not to the one on store_no.
    EXPECT_THROW(
        WQdb().exec(QStringLiteral("insert into wq_store (store_no, store_name) values ('80003', '二店')")),
        db::DbError);
}

// Runs the functions against literals selected from rdb$database, the system table with a single
// row, so that no table data is involved.
TEST_F(InstallDatabaseTest, LegacyStringFunctions) {
    // Numbers and texts share one list through QVariant, and both sides are turned into strings
    // before they are compared.
    struct Case {
        // Placed into the select list as it stands, so it has to be a complete SQL expression with
        // its own quotes.
        const char* expr;
        QVariant expected;
    };
    // Positions count from 1 and include both ends: 2 to 3 of 'abcdef' is "bc", where a length of
    // 3 would give "bcd". The Chinese cases show that characters are counted and not bytes, so
    // strlen of four characters is 4. The search for 'red' in 'Red Mansions' must ignore case.
    const Case cases[] = {
        {"substr('abcdef', 2, 3)", QStringLiteral("bc")}, // the third argument is an end position
        {"substr('9787536600011', 1, 4)", QStringLiteral("9787")},
        {"substr('中文书目', 2, 3)", QStringLiteral("文书")},
        {"substr('abc', 5, 9)", QString()},
        {"strlen('中文书目')", 4},
        {"strlen('7536600011')", 10},
        {"iif(contains('红楼梦研究', '楼梦'), 1, 0)", 1},
        {"iif(contains('Red Mansions', 'red'), 1, 0)", 1},
        {"iif(contains('红楼梦', '西游'), 1, 0)", 0},
    };
    for (const Case& c : cases) {
        // The source text is UTF-8, and fromUtf8 keeps the Chinese literals intact where
        // fromLatin1 would split each character into several.
        const QVariant v =
            value(QStringLiteral("select %1 from rdb$database").arg(QString::fromUtf8(c.expr)));
        // As strings, null and empty text look the same, so the case with a start beyond the end
        // of the text accepts either. Null input is tested separately below.
        EXPECT_EQ(v.toString().toStdString(), c.expected.toString().toStdString()) << c.expr;
    }
    // The cast gives the null a character type, which the argument of the function needs. The
    // check on isNull makes sure that null stays null and does not become an empty text.
    EXPECT_TRUE(
        value(QStringLiteral("select substr(cast(null as varchar(10)), 1, 2) from rdb$database")).isNull());
}

// Covers the places where a semicolon must not end a statement: both kinds of comment, a quoted
// text and a trigger body.
TEST(SplitSqlScript, StatementsTerminatorsAndComments) {
    // The "set term" lines change the terminator to ^ and back, and are consumed by the splitter
    // instead of being returned. A doubled quote inside a text does not end it, and the last
    // statement has no terminator but still has to come out.
    const QString script = QStringLiteral("-- a comment; with a semicolon\n"
                                          "create table t (a varchar(5)); /* also; here */\n"
                                          "insert into t values ('x;''y');\n"
                                          "set term ^ ;\n"
                                          "create trigger tr for t before insert as\n"
                                          "begin\n  new.a = 'z';\nend^\n"
                                          "set term ; ^\n"
                                          "select a from t");
    Strings statements;
    for (const QString& statement : core::SplitSqlScript(script))
        statements.push_back(statement.toStdString());
    // Comments and terminators are gone from the result, while line breaks and semicolons inside
    // the trigger are kept, as the body is sent to the server in one piece.
    EXPECT_EQ(statements, (Strings{"create table t (a varchar(5))", "insert into t values ('x;''y')",
                                   "create trigger tr for t before insert as\nbegin\n  new.a = 'z';\nend",
                                   "select a from t"}));
}

// These tests make their own files under a temporary path and do not use the shared connection
// behind WQdb().
class InstallToolTest : public test::NoDbTest {};

// Runs the installed command as a separate process twice on the same path: first without an
// option, where the file must survive unchanged, then with --force, where a working database must
// take its place.
TEST_F(InstallToolTest, ExistingFileIsKeptUnlessForced) {
    const QString tool = QDir(test::BuildDir()).filePath(QStringLiteral("corvex-initdb"));
    // Stops early with the path in the message if the tool has not been built, instead of failing
    // later on the exit code of a process that never started.
    ASSERT_TRUE(QFile::exists(tool)) << tool.toStdString();
    const QString path = tempPath(QStringLiteral("existing.fdb"));
    {
        // The inner block closes the file before the tool starts, so the content is written out
        // and no handle is left open on it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    QProcess p;
    p.start(tool, {path});
    // The wait is limited to 30 seconds, so a tool that hangs fails the test instead of blocking
    // the run.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_NE(p.exitCode(), 0);
    // The message is checked as well as the exit code, since the run could also end with an error
    // for an unrelated reason.
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("already exists")));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The content is compared and not just the existence of the file, which would also hold if
        // it had been replaced by a new one.
        EXPECT_EQ(f.readAll(), QByteArray("not a database"));
    }

    // The same QProcess can be started again because the first run has finished. The store number
    // differs from the 80001 of the other tests, so a default used by mistake is noticed.
    p.start(tool, {QStringLiteral("--force"), QStringLiteral("--store"), QStringLiteral("80007"), path});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Asserted, because the checks below open the database that this run has to create. The tool's
    // error output is added to the message.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Opens the new file through a connection of its own, which proves that it is a usable
    // database and no longer the text written above.
    db::Connection c(QStringLiteral("install_tool_check"));
    c.params() = test::EmbeddedParams(path);
    c.open();
    EXPECT_EQ(c.scalar(QStringLiteral("select myvalue from wq_configure where name = 'STORE_NO'"))
                  .toString()
                  .toStdString(),
              "80007");
    EXPECT_EQ(c.scalar(QStringLiteral("select myvalue from wq_configure where name = 'WQVERSION'"))
                  .toString()
                  .toStdString(),
              "6.6");
    // The rights have to be stored under the number given on the command line. Rows left under
    // another store would make this count fall short of 112.
    EXPECT_EQ(
        c.scalar(QStringLiteral("select count(*) from wq_operatormemo where store_no = '80007'")).toInt(),
        112);
}

// Creates a database from a script that breaks halfway and checks that the partly built file is
// removed again, so that a later attempt is not refused because of an existing file.
TEST_F(InstallToolTest, FailedScriptLeavesNoFile) {
    // A program folder with its own schema folder takes precedence over the source tree.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("schema")));
    QFile script(tempPath(QStringLiteral("schema/01-tables.sql")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The first statement is valid, so the failure comes after work has been done in the new
    // database. The second names a type that does not exist, which the server rejects.
    script.write("create table ok_table (a integer);\ncreate table broken (a no_such_type);\n");
    // Writes out the buffered text before the script is read through another handle.
    script.close();

    const QString path = tempPath(QStringLiteral("broken.fdb"));
    // The error must reach the caller as a DbError, even though the file is cleaned up on the way.
    EXPECT_THROW(core::CreateInstallationDatabase(path), db::DbError);
    EXPECT_FALSE(QFile::exists(path));
}

// Tests the function directly, without the command line tool: an existing path is refused with an
// exception. Together with the test above this separates the two cases, as a file created by the
// failed call is removed but one that was there before has to stay.
TEST_F(InstallToolTest, ExistingPathIsNeverOverwritten) {
    const QString path = tempPath(QStringLiteral("keep.fdb"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    EXPECT_THROW(core::CreateInstallationDatabase(path), db::DbError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Equal content shows that the failed call neither emptied the file nor deleted it during its
    // cleanup.
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
}

} // namespace
