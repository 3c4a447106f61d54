// The routines of the Details commands and of WMI when the system says no: a
// file that cannot be created, a process that cannot be opened, a WMI
// namespace or class that is not there. Each answers plainly, so the caller
// can go on (the end-to-end side is tests/ui/fault_test.cpp).

#include "procinfo/wmi_query.h"
#include "views/details/dump_export.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

constexpr int kMiniDumpType = 0;

// Wine's WMI runs inside the calling process, so there is no service to stop;
// a namespace and a class that do not exist make the same queries fail.
TEST(WmiFault, MissingNamespaceAndClassGiveNothing) {
    bool connected = true;
    int objects = -1;
    std::thread worker([&] {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        connected = static_cast<bool>(veyra::ConnectWmiNamespace(L"ROOT\\NoSuchVeyraNamespace"));
        auto results = veyra::RunWmiQuery(L"NoSuchVeyraClass WHERE ProcessId = 4");
        objects = 0;
        while (results) {
            veyra::ComRef<IWbemClassObject> object;
            ULONG returned = 0;
            if (FAILED(results->Next(5000, 1, object.put(), &returned)) || returned == 0) break;
            ++objects;
        }
        ::CoUninitialize();
    });
    worker.join();
    EXPECT_FALSE(connected);
    EXPECT_EQ(objects, 0);
}

TEST(WmiFault, CaptionOfAProcessThatDoesNotExistIsEmpty) {
    // Process ids are multiples of four: this one is never given out.
    EXPECT_EQ(veyra::WmiProcessCaption(0xFFFFFFF3u), L"");
}

struct UnwritableCase {
    const char* name;
    std::wstring (*path)(const wintest::TempFolder&);
};

// Paths no file can be created at: a folder that does not exist, a name that is
// a folder, a name with a character files cannot have.
const UnwritableCase kUnwritable[] = {
    {"MissingFolder", [](const wintest::TempFolder& t) { return t.File(L"无此文件夹\\out.txt"); }},
    {"FolderName", [](const wintest::TempFolder& t) { return t.path(); }},
    {"BadCharacter", [](const wintest::TempFolder& t) { return t.File(L"a?b.txt"); }},
};

TEST(ExportFault, UnwritablePathsReportFailureAndLeaveNoFile) {
    for (const UnwritableCase& c : kUnwritable) {
        SCOPED_TRACE(c.name);
        wintest::TempFolder folder;
        const std::wstring path = c.path(folder);
        EXPECT_FALSE(veyra::WriteExportFile(path, L"映像名称\n"));
        EXPECT_EQ(veyra::WriteDumpFile(::GetCurrentProcessId(), path, kMiniDumpType),
                  veyra::DumpResult::kCannotCreateFile);
        if (std::string(c.name) != "FolderName") {
            EXPECT_FALSE(wintest::FileExists(path));
        }
    }
}

TEST(ExportFault, DumpOfAProcessThatCannotBeOpenedCreatesNoFile) {
    wintest::TempFolder folder;
    const std::wstring path = folder.File(L"gone.DMP");
    EXPECT_EQ(veyra::WriteDumpFile(0xFFFFFFF3u, path, kMiniDumpType),
              veyra::DumpResult::kCannotOpenProcess);
    EXPECT_FALSE(wintest::FileExists(path));
}

}  // namespace
