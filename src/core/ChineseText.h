#pragma once

#include <QString>
#include <QStringList>

namespace core {

// The pinyin initials of a text (the search code kept in name_jp): ASCII characters stand for
// themselves, blanks are dropped, a Chinese character gives the upper-case initial of its
// reading, and a symbol, or a character without a known initial, gives a blank. The rules work
// on the text's GBK bytes, as the stored codes were always made; a character GBK cannot hold
// counts as a symbol.
QString GetPinyinInitials(const QString& text);

// An amount in Chinese capital numerals as printed on documents: 1234.56 is
// "壹仟贰佰叁拾肆元伍角陆分", 100 "壹佰元整", 0 "零元整", -12.3 "负壹拾贰元叁角整".
QString MoneyToChinese(double value);

// Text cut into print lines of at most `count` bytes of the double-byte code page: a Chinese
// character counts two and is never split, so such a line ends one byte short. Empty for an
// empty text or a count below 2.
QStringList SplitTextByWidth(const QString& text, int count);

// Value rounded to `decimals` places, half away from zero, on its 15-digit decimal form (so
// 2.675 becomes 2.68 although its binary value lies just below).
double RoundFloat(int decimals, double value);

} // namespace core
