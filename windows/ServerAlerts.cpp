/*
 * Runs a one-button alert whose type is the only difference between the two public functions.
 */
#include "ServerAlerts.h"

#include "BAlert.h"

namespace {

void Show(const char* text, alert_type type) {
    auto* alert = new BAlert("", text, "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, type);
    // The alert deletes itself when Go returns.
    alert->Go();
}

}  // namespace

void ShowStopAlert(const char* text) { Show(text, B_STOP_ALERT); }

void ShowInfoAlert(const char* text) { Show(text, B_INFO_ALERT); }
