#pragma once

#include <QPointer>
#include <QString>
#include <initializer_list>

class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QWidget;

namespace db {
class Dataset;
}
namespace printing {
class TFM_PrintOrder;
}

// The pieces every accounts window builds alike: the partner-side radios, the partner code entry
// and the list print.
namespace accounts {

struct SideRadio {
    QString caption;
    const char* name = nullptr; // object name of the button, where tests and layouts find it
};
// The partner-side radios (客户, 供应商 …) in one group, numbered in their order from 0 and put
// into row; the one numbered checked starts ticked.
QButtonGroup* NewSideRadios(QWidget* parent, QHBoxLayout* row, std::initializer_list<SideRadio> radios,
                            int checked, const char* groupName = nullptr);

// Looks up the partner code typed into code among the partners of kind (of storeNo), showing the
// find in names. A find writes the partner's id back into code; the id is returned, 0 for none.
// Either way the code counts as looked up: code->isModified() tells of typing since.
int EnterPartnerCode(QLineEdit* code, QComboBox* names, const QString& kind, const QString& storeNo);

// The print window of a list: the form option names its stored layout, rows are what it prints
// (the caller's, it must outlive the window) and title heads the page.
QPointer<printing::TFM_PrintOrder> NewListPrint(QWidget* owner, const QString& formOption, db::Dataset* rows,
                                                const QString& title);
// "打印日期:" and the time now: the first heading line of the lists.
QString PrintDateLine();
// Shows a print window a window has made; null (the window refused, after saying why) shows nothing.
void ExecPrint(const QPointer<printing::TFM_PrintOrder>& prn);

} // namespace accounts
