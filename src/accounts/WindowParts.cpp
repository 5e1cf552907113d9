/*
 * Builds and serves widgets that several windows share: a numbered group of radio buttons, a
 * partner code field with its lookup, and a list print window with its date line. The functions
 * keep no state between calls; what NewListPrint() returns is handed to ExecPrint() to be shown.
 */
#include "accounts/WindowParts.h"

#include "core/Lookups.h"
#include "core/RunState.h"
#include "printing/FM_PrintOrder.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

namespace accounts {

QButtonGroup* NewSideRadios(QWidget* parent, QHBoxLayout* row, std::initializer_list<SideRadio> radios,
                            int checked, const char* groupName) {
    auto* group = new QButtonGroup(parent);
    if (groupName)
        group->setObjectName(QLatin1String(groupName));
    int id = 0;
    for (const SideRadio& r : radios) {
        auto* b = new QRadioButton(r.caption, parent);
        if (r.name)
            b->setObjectName(QLatin1String(r.name));
        group->addButton(b, id++);
        row->addWidget(b);
    }
    // button() gives null for a number outside the group, so a checked of -1 leaves every radio
    // unticked.
    if (QAbstractButton* b = group->button(checked))
        b->setChecked(true);
    return group;
}

int EnterPartnerCode(QLineEdit* code, QComboBox* names, const QString& kind, const QString& storeNo) {
    const int id = core::FindClient(code->text().trimmed(), names, kind, storeNo, nullptr);
    // Cleared on a miss too, where the text stays as typed, so a caller testing isModified() does
    // not look the same unknown code up again.
    code->setModified(false);
    if (id != 0)
        code->setText(QString::number(id));
    return id;
}

QPointer<printing::TFM_PrintOrder> NewListPrint(QWidget* owner, const QString& formOption, db::Dataset* rows,
                                                const QString& title) {
    QPointer<printing::TFM_PrintOrder> prn = new printing::TFM_PrintOrder(formOption, owner);
    prn->TQ_Print = rows;
    prn->edtHeaderFont->setText(title);
    return prn;
}

QString PrintDateLine() {
    return QStringLiteral("打印日期:") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

void ExecPrint(const QPointer<printing::TFM_PrintOrder>& prn) {
    if (prn)
        prn->exec();
}

} // namespace accounts
