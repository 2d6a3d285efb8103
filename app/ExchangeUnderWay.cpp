/*
 * Ties the windows' busy state to the lifetime of an object: construction begins it, destruction
 * ends it.
 */
#include "ExchangeUnderWay.h"

#include "BAutolock.h"
#include "DLLoginWindow.h"
#include "DLProtocolHost.h"
#include "DLWriter.h"

PostUnderWay::PostUnderWay(DLWriter* writer) : fWriter(writer) {
    BAutolock lock(fWriter);
    fWriter->BeginSending();
}

PostUnderWay::~PostUnderWay() {
    BAutolock lock(fWriter);
    fWriter->EndSending();
}

LogOnUnderWay::LogOnUnderWay(DLLoginWindow* login, DLProtocolHost* host)
    : fLogin(login), fHost(host) {
    fHost->ArmLogOnCancel();
    BAutolock lock(fLogin);
    fLogin->BeginLogOn();
}

LogOnUnderWay::~LogOnUnderWay() { End(); }

void LogOnUnderWay::End() {
    // Disarms before the window is ready again. Both flags let End and ExchangeEnded be called
    // repeatedly, in either order.
    ExchangeEnded();
    if (fEnded) return;
    fEnded = true;
    BAutolock lock(fLogin);
    fLogin->EndLogOn();
}

void LogOnUnderWay::ExchangeEnded() {
    if (!fArmed) return;
    fArmed = false;
    fHost->DisarmLogOnCancel();
}
