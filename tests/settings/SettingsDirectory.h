// The fixture of the settings store's tests: each test has a settings directory of its own, on a
// file system with user attributes, where the program keeps its file.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "AttributeDirectory.h"
#include "FileBytes.h"
#include "SettingsFile.h"

// The program's folder below the settings directory.
constexpr char kSubPath[] = "x-ZVK/Quillbeam-Client";

class SettingsDirectory : public testing::Test {
protected:
    void SetUp() override {
        fConfig = AttributeDirectory();
        setenv("XDG_CONFIG_HOME", fConfig.c_str(), 1);
        fDirectory = fConfig + "/" + kSubPath;
        fPath = fDirectory + "/Settings";
    }

    // A store at fPath whose directory exists.
    std::unique_ptr<SettingsFile> NewStore() {
        std::filesystem::create_directories(fDirectory);
        auto store = std::make_unique<SettingsFile>(nullptr, kSubPath, B_USER_SETTINGS_DIRECTORY);
        EXPECT_EQ(store->InitCheck(), B_OK);
        return store;
    }

    std::string fConfig;
    std::string fDirectory;
    std::string fPath;
};
