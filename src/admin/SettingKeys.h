#pragma once

#include "core/RunState.h"

#include <QString>
#include <functional>
#include <span>
#include <vector>

namespace admin {

// One setting of the settings window: where it lives, how its control shows it, the default a
// showing inserts when the key is missing, and the run-time copy a save refreshes.
struct SettingKey {
    enum class Store { Config, Registry };
    // Flag: a check box, "1"/"0". Text: a text box, stored trimmed. Typed: a text box stored as
    // typed. Index: a radio group or a fixed list, stored as the chosen index. Choice: a list whose
    // text is stored.
    // InvertedFlag: a check box ticked for "0".
    enum class Form { Flag, InvertedFlag, Text, Typed, Index, Choice };
    // What a text box must hold before anything is written. StoreLib: a whole number, 0 for none
    // or one of the own store's warehouses.
    enum class Check { None, Number, Whole, StoreLib };

    const char* key;
    const char* control; // object name of the control that shows it
    Store store = Store::Config;
    Form form = Form::Flag;
    const char* shownDefault = "0"; // UTF-8
    const char* blankAs = nullptr;  // what an empty box is saved as; null: saved empty
    Check check = Check::None;
    const char* caption = nullptr; // the box's caption, named when its text is refused
    QString core::RunState::*textCache = nullptr;
    int core::RunState::*intCache = nullptr;
    double core::RunState::*numberCache = nullptr;

    QString name() const { return QString::fromLatin1(key); }
    QString defaultValue() const { return QString::fromUtf8(shownDefault); }
    bool cached() const { return textCache || intCache || numberCache; }
};

// The tabs' key tables, each in the order its 确定 writes them. Keys that a tab handles by a
// rule of its own (a date or day count, a warehouse or pay mode chosen by name, a dictionary
// state) are not in these tables but in the tab's code.
std::span<const SettingKey> SystemParamKeys(); // 系统参数
std::span<const SettingKey> OrderNumKeys();    // 单号设置
std::span<const SettingKey> PrintKeys();       // 打印参数 (shared settings and this machine's devices)
std::span<const SettingKey> DialKeys();        // 拔号传送
std::span<const SettingKey> DiscountKeys();    // 价格折扣
std::span<const SettingKey> Other1Keys();      // 其它参数1
std::span<const SettingKey> Other2Keys();      // 其它参数2

// The stored value, inserting the shown default when the key is missing.
QString ReadSetting(const SettingKey& key);

// What one 确定 writes: the shared settings go in one transaction on the main connection
// (together with the tab's own statements), then this machine's registry values and the
// run-time copies. A failure before the commit leaves everything as it was.
class SettingsWrite {
public:
    void set(const SettingKey& key, const QString& value);
    void setConfig(const QString& name, const QString& value); // a key outside the tables
    void setRegistry(const QString& name, const QString& value);

    // extra runs inside the transaction after the keys.
    template <typename Extra> void commit(Extra&& extra) {
        commitWith(std::function<void()>(std::forward<Extra>(extra)));
    }
    void commit() { commitWith({}); }

private:
    void commitWith(const std::function<void()>& extra);
    struct Item {
        const SettingKey* key;
        QString name;
        QString value;
        bool registry;
    };
    std::vector<Item> items_;
};

// The number a key's text stands for in its run-time copy (0 for no number).
void UpdateCache(const SettingKey& key, const QString& value);

} // namespace admin
