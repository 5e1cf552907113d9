#pragma once

#include <QString>
#include <span>

namespace core {

// The five lists of the rights editor, in the order the editor reads and writes them.
enum class RightList { Input, Select, Modify, Delete, Other };

// One right code: its place in the editor (No. 1..112), the stored code and the caption the
// editor shows and stores as rightname.
struct RightCode {
    int no;
    RightList list;
    const char* code;
    const char* caption; // UTF-8
};

// Every right code, ordered by No.
std::span<const RightCode> RightCodes();
// The codes of one list, in their order.
std::span<const RightCode> RightCodesOf(RightList list);
// The caption of a code; empty for a code not in the table.
QString RightCaption(const QString& code);

} // namespace core
