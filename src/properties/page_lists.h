// The three list pages of the properties sheet: the modules a process has
// loaded, its named kernel-object handles and its threads. Each keeps only
// the process id; the lists are read fresh from the system.
#pragma once

#include "framework/property_sheet.h"
#include "framework/handles.h"
#include "properties/handle_table.h"
#include "properties/head_sort_list.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <functional>
#include <vector>

namespace veyra {

// At most this many modules are listed.
inline constexpr size_t kMaxModules = 256;

struct ModuleRow {
    std::wstring name;  // base name
    std::wstring path;
};
// The modules of a process in enumeration order, at most kMaxModules; empty
// when it cannot be opened for reading.
std::vector<ModuleRow> ReadModules(uint32_t pid);

// The handle-table entries of a process and the information class they were
// read from: the extended table (64), or the 16-bit one where the system has
// no extended table. nullopt when neither can be read.
struct ProcessHandleTable {
    uint32_t infoClass = 0;
    std::vector<HandleTableEntry> entries;
};
std::optional<ProcessHandleTable> ReadHandleTable(uint32_t pid);
// The entries of `pid` from one information class (64 or 16) alone.
std::optional<std::vector<HandleTableEntry>> ReadHandleTableOfClass(uint32_t infoClass,
                                                                    uint32_t pid);

struct NamedHandle {
    std::wstring type;
    std::wstring name;
};
// Asks the system for an object's name (NtQueryObject); tests stand in
// their own to play a name query that never comes back.
using ObjectNameQuery = std::function<std::wstring(HANDLE object)>;
std::wstring QueryObjectName(HANDLE object);

// How long the name of a file or pipe may take before it is left out, and
// how many such name queries may hang before no more files are asked.
inline constexpr DWORD kFileNameQueryLimitMs = 200;
inline constexpr int kMaxHungNameQueries = 4;

// The handles of a process whose objects have names, in handle-table order,
// leaving out those whose name query could block; empty when the process
// cannot be opened to duplicate its handles or the table cannot be read.
// The names of files and pipes are asked on a worker thread within
// kFileNameQueryLimitMs each: a synchronous pipe with a read pending blocks
// its name query until the read ends, which can be never.
std::vector<NamedHandle> ReadNamedHandles(uint32_t pid, const ObjectNameQuery& nameQuery = QueryObjectName,
                                          DWORD fileLimitMs = kFileNameQueryLimitMs);

// The ids of the process's threads in snapshot order.
std::vector<uint32_t> ReadThreadIds(uint32_t pid);

}  // namespace veyra

class CPropertiesPageModules : public fw::PropertyPage {
public:
    explicit CPropertiesPageModules(uint32_t pid);

protected:
    bool OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Fill();
    void Refresh();
    // The version strings of a module, read once per path while the page lives.
    const std::pair<std::wstring, std::wstring>& VersionTexts(const std::wstring& path);

    uint32_t pid_;
    CHeadSortList list_;
    fw::UniqueBrush background_;
    std::unordered_map<std::wstring, std::pair<std::wstring, std::wstring>> versions_;
};

class CPropertiesPageHandles : public fw::PropertyPage {
public:
    explicit CPropertiesPageHandles(uint32_t pid);

protected:
    bool OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    uint32_t pid_;
    CHeadSortList list_;
};

class CPropertiesPageThreads : public fw::PropertyPage {
public:
    explicit CPropertiesPageThreads(uint32_t pid);

protected:
    bool OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    void Fill();

    uint32_t pid_;
    fw::ListViewCtrl list_;
};
