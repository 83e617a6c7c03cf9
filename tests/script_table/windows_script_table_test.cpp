// The table's scripts given to cubrix.exe on the Windows console, as run
// under wine: each whole script from a pipe and from a file, each dialogue
// over a live pipe, the transcript compared row by row with CR LF line
// ends. The pipes are the system's own (CreatePipe), as a Windows shell
// makes them.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/script_table/script_cases.h"

using namespace std::chrono_literals;

namespace {

// A first start of wine's services can be slow; the waits only catch a hang.
constexpr DWORD run_timeout_ms = 60000;
constexpr auto await_timeout = 60s;

// The build's paths are the host's; under wine, wine names them for Windows.
std::wstring windows_path(const std::string& path)
{
    using DosName = WCHAR*(CDECL*)(const char*);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC found = kernel != nullptr ? GetProcAddress(kernel, "wine_get_dos_file_name") : nullptr;
    if (found != nullptr && path.starts_with('/')) {
        // The cast through void (*)() is the one that names no other type.
        const auto dos_name = reinterpret_cast<DosName>(reinterpret_cast<void (*)()>(found));
        if (WCHAR* name = dos_name(path.c_str()); name != nullptr) {
            std::wstring result(name);
            HeapFree(GetProcessHeap(), 0, name);
            return result;
        }
    }
    return {path.begin(), path.end()};
}

std::string narrow(const std::wstring& wide)
{
    std::string result;
    for (const wchar_t each : wide) {
        result += static_cast<char>(each);
    }
    return result;
}

std::string load_error;

const std::vector<ScriptCase>& table()
{
    static const std::vector<ScriptCase> cases = script_cases_load(narrow(windows_path(SCRIPT_CASES_PATH)), load_error);
    return cases;
}

// The child's output as it comes, read on a thread of its own so that the
// test can wait for a text with a timeout.
struct OutputReader {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    std::mutex lock;
    std::condition_variable grew;
    std::string text;
    bool ended = false;

    void run()
    {
        char buffer[4096];
        for (;;) {
            DWORD count = 0;
            const bool got = ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) != 0 && count > 0;
            const std::lock_guard<std::mutex> hold(lock);
            if (!got) {
                ended = true;
                grew.notify_all();
                return;
            }
            text.append(buffer, count);
            grew.notify_all();
        }
    }

    bool await(const std::string& wanted)
    {
        std::unique_lock<std::mutex> hold(lock);
        return grew.wait_for(hold, await_timeout, [&] { return ended || text.find(wanted) != std::string::npos; }) &&
               text.find(wanted) != std::string::npos;
    }
};

struct WindowsRun {
    std::optional<DWORD> exit_code;  // nothing when it had to be ended
    std::string transcript;
    std::string unread_input;  // what the program left in the pipe or file
    // A dialogue's program had ended by the end of one of its pauses.
    bool ended_in_a_pause = false;
};

// Reads to the end of a pipe whose writer has closed, or of a file from
// where its position stands.
std::string read_to_end(HANDLE handle)
{
    std::string bytes;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &count, nullptr) != 0 && count > 0) {
        bytes.append(buffer, count);
    }
    return bytes;
}

HANDLE inheritable_file_with(const std::string& bytes)
{
    wchar_t folder[MAX_PATH];
    wchar_t name[MAX_PATH];
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"cbx", 0, name) == 0) {
        return INVALID_HANDLE_VALUE;
    }
    HANDLE writer = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    DWORD written = 0;
    const bool whole = writer != INVALID_HANDLE_VALUE &&
                       WriteFile(writer, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
                       written == bytes.size();
    if (writer != INVALID_HANDLE_VALUE) {
        CloseHandle(writer);
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reader = whole ? CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                                        OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr)
                          : INVALID_HANDLE_VALUE;
    if (reader == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
    }
    return reader;
}

WindowsRun run_cubrix(const ScriptCase& script, ScriptInput input)
{
    WindowsRun run;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read = INVALID_HANDLE_VALUE;
    HANDLE out_write = INVALID_HANDLE_VALUE;
    HANDLE in_read = INVALID_HANDLE_VALUE;
    HANDLE in_write = INVALID_HANDLE_VALUE;
    if (!CreatePipe(&out_read, &out_write, &inherit, 0)) {
        ADD_FAILURE() << "no output pipe";
        return run;
    }
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    if (input == ScriptInput::file) {
        in_read = inheritable_file_with(script_case_keys(script));
    } else if (CreatePipe(&in_read, &in_write, &inherit, 0)) {
        SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    }
    HANDLE no_errors = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    if (in_read == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "no input";
        return run;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = no_errors;
    PROCESS_INFORMATION process{};
    std::wstring program = windows_path(CUBRIX_PATH);
    std::wstring command_line = L"\"" + program + L"\"";
    const bool started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process) != 0;
    // The input's own end stays open here: it reads what the program left.
    CloseHandle(out_write);
    CloseHandle(no_errors);
    if (!started) {
        ADD_FAILURE() << "cubrix.exe did not start: error " << GetLastError();
        CloseHandle(in_read);
        CloseHandle(out_read);
        if (in_write != INVALID_HANDLE_VALUE) {
            CloseHandle(in_write);
        }
        return run;
    }

    OutputReader output;
    output.pipe = out_read;
    std::thread reading([&] { output.run(); });
    if (input != ScriptInput::file) {
        for (const auto& step : script.steps) {
            if (step.kind == ScriptStep::Kind::send) {
                DWORD written = 0;
                EXPECT_TRUE(WriteFile(in_write, step.text.data(), static_cast<DWORD>(step.text.size()), &written,
                                      nullptr) != 0 &&
                            written == step.text.size());
            } else if (step.kind == ScriptStep::Kind::pause) {
                Sleep(static_cast<DWORD>(step.milliseconds));
                run.ended_in_a_pause |= WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
            } else {
                std::string wanted;
                for (const char each : step.text) {
                    wanted += each == '\n' ? std::string("\r\n") : std::string(1, each);
                }
                EXPECT_TRUE(output.await(wanted)) << "no " << step.text;
            }
        }
        CloseHandle(in_write);
    }
    if (WaitForSingleObject(process.hProcess, run_timeout_ms) == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) {
            run.exit_code = code;
        }
    } else {
        TerminateProcess(process.hProcess, 255);
        WaitForSingleObject(process.hProcess, run_timeout_ms);
    }
    reading.join();
    run.unread_input = read_to_end(in_read);
    CloseHandle(in_read);
    CloseHandle(out_read);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.transcript = output.text;
    return run;
}

class ScriptTableTest : public ::testing::TestWithParam<ScriptRun> {};

TEST_P(ScriptTableTest, TranscriptIsTheTables)
{
    const auto& [script, input] = GetParam();
    const WindowsRun run = run_cubrix(*script, input);
    ASSERT_TRUE(run.exit_code) << "still running:\n" << run.transcript;
    EXPECT_EQ(*run.exit_code, static_cast<DWORD>(script->exit_code));
    EXPECT_EQ(run.transcript, script_case_transcript(*script, "\r\n"));
    if (script->rest && input != ScriptInput::live_pipe) {
        EXPECT_EQ(run.unread_input, *script->rest);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ScriptTableTest, ::testing::ValuesIn(script_runs(table())),
                         [](const auto& p) { return script_run_name(p.param); });

// Keys from a live pipe that sends the close's choice as CR LF and then
// stays open: the CR LF's own LF is not the close's key, which is the next
// byte or the pipe's end.
TEST(LivePipeCloseTest, TheLfOfTheChoicesCrLfIsNotTheClosesKey)
{
    const ScriptCase* choice = nullptr;
    for (const ScriptCase& script : table()) {
        choice = script.name == "CloseTakesNoKey" ? &script : choice;
    }
    ASSERT_NE(choice, nullptr) << load_error;
    for (const char* key : {"k", ""}) {
        SCOPED_TRACE(*key != '\0' ? "another byte" : "the pipe's end");
        ScriptCase dialogue = *choice;
        dialogue.steps = {{ScriptStep::Kind::send, "4\r\n", 0},
                          {ScriptStep::Kind::await, "Press any key to quit\n", 0},
                          {ScriptStep::Kind::pause, "", 500}};
        if (*key != '\0') {
            dialogue.steps.push_back({ScriptStep::Kind::send, key, 0});
        }
        const WindowsRun run = run_cubrix(dialogue, ScriptInput::live_pipe);
        EXPECT_FALSE(run.ended_in_a_pause) << "the close took the LF for its key";
        ASSERT_TRUE(run.exit_code) << "still running:\n" << run.transcript;
        EXPECT_EQ(*run.exit_code, 0U);
        EXPECT_EQ(run.transcript, script_case_transcript(*choice, "\r\n"));
    }
}

TEST(ScriptTable, Loads)
{
    EXPECT_FALSE(table().empty()) << load_error;
}

}  // namespace
