#pragma once

#include "printing/PrintFonts.h"

#include <QString>

namespace printing {

// The page, font and content settings of the print window, as the texts and ticks of its boxes.
// Initial values are the window's own; the registry values prn_* (per machine) and the
// wq_configure keys (shared) replace them when loaded.
struct PrintSettings {
    // registry (prn_*)
    QString PageType = QStringLiteral("默认");   // 页面大小
    QString PageLen = QStringLiteral("1290");    // 页长
    QString PageWidth;                           // 页宽
    QString LeftWidth = QStringLiteral("10");    // 左边距
    QString RightWidth = QStringLiteral("5");    // 右边距
    QString HeadLen = QStringLiteral("8");       // 页头
    QString PageFoot = QStringLiteral("14");     // 页尾
    QString LineLen = QStringLiteral("0.3");     // 行距
    QString PageNumLeft = QStringLiteral("180"); // 页码左边距
    QString SecColPos = QStringLiteral("120");   // 第二列起始位置 (列间距 for the address list)
    QString TitleNo = QStringLiteral("0");
    bool PrnDirect = false;                     // 横向打印
    bool FootFixPos = false;                    // 末页尾注固定
    QString LineHeight = QStringLiteral("0.3"); // 横线粗度, not stored
    // wq_configure
    QString FormatType = QStringLiteral("标准单"); // 类型
    FontChoice TitleFont{QStringLiteral("宋体"), QStringLiteral("-19"), QStringLiteral("14")};
    FontChoice BodyFont{QStringLiteral("宋体"), QStringLiteral("-19"), QStringLiteral("10")};
    bool PrnTitle = true;                       // 打印题头
    bool PrnLine = true;                        // 打印横线
    bool MutiColumn = false;                    // 单头分两列 / 分两列打印
    bool PrnAccountInfo = false;                // 本店帐号信息
    bool SaveSelfInfo = false;                  // 导出本店信息
    bool ProcLine = false;                      // 名称折行处理
    QString LineMaxLen = QStringLiteral("17");  // 名称折行长度
    QString RemarkMaxLen = QStringLiteral("0"); // 备注折行长度
    bool NotAddr = false;                       // 不打地址电话
    bool SaleSmall = false;                     // 零售小票
};

// The body font of the ticket (PASALE_) or of normal pages (PA_).
FontChoice LoadBodyFont(bool ticket);
// Registry part: paper, margins, positions, switches; an unreadable key leaves s alone.
void LoadRegistrySettings(PrintSettings& s);
// wq_configure part: address form, fonts, switches and wrap widths (missing keys are inserted
// with their defaults).
void LoadConfigSettings(PrintSettings& s);
// "PRN_" + type + "SMALL", read for the order print types.
bool LoadTicketSwitch(const QString& printType);
QString LoadOperatorDefaultStyle(const QString& operatorId);

// What "设为默认" stores (after the layout edits): the boxes first filled where empty, then the
// registry values, the title, the ticket switch, the shared switches and fonts, and the
// operator's default style. printType is Is_Type, ctype Is_Ctype, styleName the chosen style.
struct StoreContext {
    QString printType;
    QString ctype;
    bool orderPrint = false;
    QString title;
    QString styleName;
    QString operatorId;
};
void StorePrintSettings(PrintSettings& s, const StoreContext& c);

} // namespace printing
