#include "core/Workstation.h"

#include "core/RunState.h"
#include "core/Settings.h"

#include <QCryptographicHash>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <stdexcept>

namespace core {

namespace {

const QString kNoAddress = QStringLiteral("00-00-00-00-00-00");
// What the code is built from when the machine's number cannot be kept in the registry.
const QString kFallbackUserNo = QStringLiteral("12345");

QString md5Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex())
        .toUpper();
}

// The per-machine random number: five digits drawn once and kept in the registry, so that two
// machines with the same adapter address (cloned systems) still get different codes.
QString machineUserNo() {
    const QString drawn =
        QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(100000), 5, 10, QLatin1Char('0'));
    try {
        RegValue(QStringLiteral("USER_NO"), drawn, QStringLiteral("0"));
        const QString stored = RegValue(QStringLiteral("USER_NO"), QStringLiteral("*"), QStringLiteral("0"));
        // "*" comes back when the key cannot be opened at all.
        if (!stored.trimmed().isEmpty() && stored != u"*")
            return stored;
    } catch (const std::runtime_error&) {
        // The registry file cannot be written: the code is still built, from the fixed number.
    }
    return kFallbackUserNo;
}

} // namespace

QString GetMacAddress() {
    QString address;
    for (const QNetworkInterface& adapter : QNetworkInterface::allInterfaces()) {
        if (adapter.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString hardware = adapter.hardwareAddress();
        // Six bytes "AA:BB:CC:DD:EE:FF"; tunnels and the like have none.
        if (hardware.size() != 17)
            continue;
        address = hardware.toUpper().replace(u':', u'-');
        if (address != kNoAddress)
            break;
    }
    return address;
}

QString WorkstationCodeFor(const QString& macAddress, bool useMachineNo, const QString& machineNo) {
    const QString addressPart = md5Hex(macAddress).mid(9, 15);
    const QString userPart = md5Hex(machineUserNo()).mid(9, 10);
    QString code = userPart + addressPart;
    if (useMachineNo && machineNo.size() < 5)
        code = machineNo + u':' + code;
    return code;
}

QString WorkstationCode(const QString& macAddress) {
    return WorkstationCodeFor(
        macAddress, GetConfigValue(QStringLiteral("USELOGINMACHINENO"), QStringLiteral("0")) == u"1",
        G().MACHINE_NO);
}

QString GetMachineCode() {
    return WorkstationCode(GetMacAddress());
}

} // namespace core
