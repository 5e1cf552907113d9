/*
 * Builds a small dialog out of labels stacked in one column and closes it on a mouse press or a
 * key press. The constructor creates the version label empty, and FormCreate fills it last from
 * the configuration, so the label must exist before that call.
 */
#include "app/AboutForm.h"

#include "core/Settings.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

using namespace core;

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("关于"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* title = new QLabel(QStringLiteral("Corvex书业管理系统"), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    Lbl_Version = new QLabel(this);
    Lbl_Version->setObjectName(QStringLiteral("Lbl_Version"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(Lbl_Version, 0, Qt::AlignHCenter);
    for (const QString& line : {QStringLiteral("Corvex软件 出品"), QStringLiteral("2002-2025 持续开发"),
                                QStringLiteral("联系：Corvex软件客户服务部")})
        layout->addWidget(new QLabel(line, this), 0, Qt::AlignHCenter);
    // The layout holds the dialog at its size hint, so the window follows the length of the
    // version text.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FormCreate();
}

void TAboutForm::FormCreate() {
    // With no configured value the label reads "V1.1".
    Lbl_Version->setText(QStringLiteral("V") +
                         GetConfigValue(QStringLiteral("WQVERSION"), QStringLiteral("1.1")));
}

void TAboutForm::mousePressEvent(QMouseEvent*) {
    close();
}

void TAboutForm::keyPressEvent(QKeyEvent*) {
    close();
}

} // namespace app
