// An entry's date as the Post Options window takes it and the application sends it: the text
// "YYYY-MM-DD HH:MM" in local time. Shared by the window, which checks what is typed, and the
// application, which sends and stores it.
#pragma once

#include <ctime>
#include <optional>
#include <string>

// The local minute the text names; none for a text of another form or a date that does not
// exist (February 30th, hour 24).
inline std::optional<std::tm> ParseEntryDate(const std::string& text) {
    static constexpr char kForm[] = "0000-00-00 00:00";
    if (text.size() != sizeof(kForm) - 1) return std::nullopt;
    for (size_t i = 0; i < text.size(); i++)
        if (kForm[i] == '0' ? (text[i] < '0' || text[i] > '9') : text[i] != kForm[i])
            return std::nullopt;
    auto number = [&text](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2), hour = number(11, 2),
              minute = number(14, 2);
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    std::tm normalised = local;
    // mktime moves a day or an hour that does not exist into the next; such a date is refused.
    if (std::mktime(&normalised) == -1 || normalised.tm_year != local.tm_year ||
        normalised.tm_mon != local.tm_mon || normalised.tm_mday != local.tm_mday ||
        normalised.tm_hour != local.tm_hour || normalised.tm_min != local.tm_min || month < 1 ||
        month > 12 || hour > 23 || minute > 59)
        return std::nullopt;
    return local;
}
