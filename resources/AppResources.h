// The images compiled into the program: the login logo, the about icon and the program icons,
// each under a resource type and id. Read-only data; any thread may read it.
#pragma once

#include <cstddef>

#include "SupportDefs.h"

struct AppResource {
    type_code type;
    int32 id;
    const unsigned char* data;
    size_t size;
};

extern const AppResource kAppResources[];
extern const size_t kAppResourceCount;

// Resource ids of the program's images.
constexpr int32 kLogoResourceId = 125;
constexpr int32 kAboutIconResourceId = 126;
constexpr int32 kLargeIconResourceId = 101;
constexpr int32 kMiniIconResourceId = 102;
