#pragma once

#include <QFont>
#include <QString>
#include <vector>

class QPainter;

namespace printing {

// One partner's (or the own company's) address as an envelope or form prints it.
struct EnvelopeParty {
    QString name, address, contact, phone, postcode, city;
};

enum class EnvelopeForm { Envelope = 0, Parcel = 1, Express = 2 };

// What one envelope, parcel form or express form prints.
struct EnvelopeInput {
    EnvelopeForm form = EnvelopeForm::Envelope;
    int left = 0;                      // 左边距, mm
    int top = 0;                       // 页头, mm
    bool contactInsteadOfName = false; // 信封打印联系人
    bool printSelf = false;            // 打印本方地址
    QString selfAddress;               // 本方地址
    QString inObj, objValue, signName; // 内装何物, 保价金额, 签名
    int fontSize = 12;                 // the print font's size
    EnvelopeParty partner, self;
};

// A text at (x, y) millimetres from the printable area's top-left corner, its top-left corner
// there; size 0 keeps the print font's size.
struct EnvelopeText {
    int x = 0, y = 0;
    QString text;
    int size = 0;
};

// The texts of the chosen form at their fixed positions, moved by the margins.
std::vector<EnvelopeText> EnvelopeLayout(const EnvelopeInput& input);

// The characters of text with sep between each two neighbours, blanks at the ends removed.
QString SpaceOutChars(const QString& text, const QString& sep);

// Whole printer dots per millimetre of a resolution in dots per inch (600 gives 24).
int DotsPerMillimetre(int dpi);

// Draws the texts in the print font (empty texts draw nothing).
void DrawEnvelope(QPainter& painter, const std::vector<EnvelopeText>& texts, const QFont& font,
                  int dotsPerMmX, int dotsPerMmY);

} // namespace printing
