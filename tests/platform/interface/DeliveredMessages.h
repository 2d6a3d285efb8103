// What a control test window has received, markers left out. A menu item or a list reacts to a
// widget event in the window thread and sends its message from there, behind whatever was
// queued meanwhile: waiting twice lets those second-hand messages arrive too.
#pragma once

#include <string>
#include <vector>

#include "ControlTestWindow.h"

inline std::vector<BMessage> Delivered(ControlTestWindow* window) {
    window->Settle();
    window->Settle();
    std::vector<BMessage> messages;
    std::vector<std::string> codes = window->log.Codes();
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i] != Code(kMsgMarker)) messages.push_back(window->log.MessageAt(i));
    return messages;
}

inline std::vector<std::string> DeliveredCodes(ControlTestWindow* window) {
    std::vector<std::string> codes;
    for (const BMessage& message : Delivered(window)) codes.push_back(Code(message.what));
    return codes;
}
