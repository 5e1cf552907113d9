#pragma once

#include <QString>

namespace core {

// The first network adapter address of this machine as six two-digit upper-case hexadecimal
// numbers joined by "-"; empty when the machine has no adapter with a hardware address.
QString GetMacAddress();

// The workstation code for an adapter address: ten characters of the MD5 of the machine's random
// number (registry USER_NO, drawn and stored on first use) followed by fifteen characters of the
// MD5 of the address; with USELOGINMACHINENO "1" and a machine number (MACHINE_NO) shorter than
// five characters, that number and ":" come first.
QString WorkstationCode(const QString& macAddress);
// The same code under the given login flag and machine number instead of the stored ones: what
// the code will be once a change of them is saved.
QString WorkstationCodeFor(const QString& macAddress, bool useMachineNo, const QString& machineNo);

// The workstation code of this machine: WorkstationCode(GetMacAddress()). The allow list of
// workstations that may log in holds these codes.
QString GetMachineCode();

} // namespace core
