#include "core/WQdata.h"

namespace core {

TWQdata* WQdata = nullptr;

TWQdata::TWQdata(QObject* parent) : QObject(parent) { WQdata = this; }

TWQdata::~TWQdata() {
    if (WQdata == this)
        WQdata = nullptr;
}

} // namespace core
