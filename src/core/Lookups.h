#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QComboBox;
class QLineEdit;

namespace core {

// Partners, dictionary entries, stores and warehouses as the combo boxes of every window show
// them, and the way back from a chosen item to its id. Item texts: partners "id-name", stores
// "store_no-store_name", dictionary words and warehouse names plain.
//
// The "Sql" arguments are SELECT texts the calling window writes itself; any value from outside
// the program goes into the optional params and is referred to as ":name" in that text. Typed
// input (partner codes, words, names) is always bound, never part of the text.
//
// All run on the main connection, one query per list, and let database errors through.

// Finds a partner of kind CType ("P" supplier, "C" customer, "M" member...) from what the operator
// typed (trimmed by the caller): digits look up the id, letters the pinyin initials (name_jp),
// letters ending in a digit the member number, anything else a part of the name. The first match
// goes into the combo as "id-name" and its default discount into DiscountEdit when that edit is
// named CT_DISCOUNT; the id is returned. No match shows "不存在此客户" ("不存在此供应商" for
// suppliers), clears the combo and gives 0; empty input refills the combo and gives 0.
int FindClient(const QString& Input, QComboBox* Combo, const QString& CType, const QString& StoreNo,
               QLineEdit* DiscountEdit);

// Shows partner Id of StoreNo as the one chosen: "id-name" in the combo (added when the list lacks
// it) and the id in Edit, as a row holding that partner is shown.
void ShowClient(QComboBox* Combo, QLineEdit* Edit, int Id, const QString& StoreNo);

// Refills the combo with "id-name" items ordered by name: from Sql when given (a select of id and
// name that ends in a where clause), else the partners of kind CType (of StoreNo when partner ids
// are per store). Ends with nothing chosen and an empty text.
void FillClientCombo(QComboBox* Combo, const QString& CType, const QString& StoreNo, const QString& Sql = {},
                     const QVariantMap& params = {});

// key_id of the dictionary word (trimmed); -1 when there is none.
int GetDictKeyId(const QString& DictName, const QString& Word);
// The word of the entry; empty when there is none.
QString GetDictKeyWord(const QString& DictName, int KeyId);
// key_id of the combo's trimmed text; -1 when there is none.
int GetComboDictKeyId(QComboBox* Combo, const QString& DictName);

// The words of a dictionary in key_id order (system entries first), added to the list.
void LoadDictToStrings(QStringList& Strings, const QString& DictName);
// The words added to the combo; item Index chosen when the combo has it, else item 0; -1 chooses
// nothing.
void LoadDictToCombo(QComboBox* Combo, const QString& DictName, int Index);
// The same for a combo bound to a record field: item Index chosen as given.
void LoadDictToDBCombo(QComboBox* Combo, const QString& DictName, int Index);

// Clears the combo, adds FieldName of every row of Sql and chooses item Index.
void FillComboFromSql(QComboBox* Combo, const QString& Sql, const QString& FieldName, int Index,
                      const QVariantMap& params = {});
// Adds FieldName of every row of Sql (no clearing) and chooses item Index.
void FillDBComboFromSql(QComboBox* Combo, const QString& Sql, const QString& FieldName, int Index,
                        const QVariantMap& params = {});

// Adds every store as "store_no-store_name" and chooses StoreNo (the current store when empty);
// nothing is chosen when that store is not listed.
void FillStoreCombo(QComboBox* Combo, const QString& StoreNo = {});
// Adds "store_no-store_name" of the rows of Sql and chooses the last item of StoreNo, else item 0.
void FillStoreComboFromSql(QComboBox* Combo, const QString& Sql, const QString& StoreNo,
                           const QVariantMap& params = {});
// Adds lib_name of the rows of Sql and chooses the last item whose id is LibId, else item 0.
void FillLibComboFromSql(QComboBox* Combo, const QString& Sql, int LibId, const QVariantMap& params = {});

// The id before the first "-" of the combo's text, also written into Edit (which may be null); an
// empty text clears Edit and gives 0. A text without a numeric id part throws
// std::invalid_argument.
int GetComboItemId(QComboBox* Combo, QLineEdit* Edit);
// The id of the warehouse of StoreNo (the current store when empty) named as the combo's text; -1
// when there is none.
int GetComboLibId(QComboBox* Combo, const QString& StoreNo = {});

// With second-level classes in use and an own class chosen in ClassCombo, refills SecondCombo
// with that class's second-level classes (dictionary JX_BOOKCLASS + the class's key_id), nothing
// chosen.
void LoadSecondClassCombo(QComboBox* ClassCombo, QComboBox* SecondCombo);

} // namespace core
