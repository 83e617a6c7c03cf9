/*
 * Starts a child process with its standard input and output redirected, feeds it a case and
 * gathers what it printed, its exit code and the input it left. run_cubrix makes the handles and
 * starts the child, then an OutputReader drains the output on a second thread while the first one
 * walks the steps. The order at the end matters: input closed, child ended, reader joined, and
 * only then the left-over input and the transcript read.
 */
#include "tests/script_table/windows_script_run.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A first start of wine's services can be slow; the waits only catch a hang.
constexpr DWORD run_timeout_ms = 60000;
constexpr auto await_timeout = 60s;

// The child's output as it comes, read on a thread of its own so that the
// test can wait for a text with a timeout.
struct OutputReader {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    // Guards text and ended while the reading thread runs; after the join, text is read without
    // it.
    std::mutex lock;
    std::condition_variable grew;
    std::string text;
    bool ended = false;

    // Stops when ReadFile fails or gives nothing, which for this pipe comes once its write ends
    // are closed. That is why run_cubrix closes its own out_write right after starting the child.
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
        // The search covers all the output so far, so a text that an earlier await already matched
        // counts again at once. The second find tells a match from the output's end or the
        // timeout.
        return grew.wait_for(hold, await_timeout, [&] { return ended || text.find(wanted) != std::string::npos; }) &&
               text.find(wanted) != std::string::npos;
    }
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
    // FILE_FLAG_DELETE_ON_CLOSE removes the file once its last handle is closed, the child's
    // inherited copy included.
    HANDLE reader = whole ? CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                                        OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr)
                          : INVALID_HANDLE_VALUE;
    if (reader == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
    }
    return reader;
}

}  // namespace

std::wstring windows_path(const std::string& path)
{
    using DosName = WCHAR*(CDECL*)(const char*);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC found = kernel != nullptr ? GetProcAddress(kernel, "wine_get_dos_file_name") : nullptr;
    // The export is looked up at run time because only wine has it. Without it, or for a path not
    // starting with a slash, the characters are widened one by one below.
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
        // Keeps only the low byte of each character, so text beyond ASCII may not survive.
        result += static_cast<char>(each);
    }
    return result;
}

WindowsRun run_cubrix(const std::string& cubrix, const ScriptCase& script, ScriptInput input)
{
    WindowsRun run;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read = INVALID_HANDLE_VALUE;
    HANDLE out_write = INVALID_HANDLE_VALUE;
    HANDLE in_read = INVALID_HANDLE_VALUE;
    HANDLE in_write = INVALID_HANDLE_VALUE;
    if (!CreatePipe(&out_read, &out_write, &inherit, 0)) {
        run.problems += "no output pipe\n";
        return run;
    }
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    if (input == ScriptInput::file) {
        in_read = inheritable_file_with(script_case_keys(script));
    } else if (CreatePipe(&in_read, &in_write, &inherit, 0)) {
        // Were the child to inherit this write end, its input would not end when the test closes
        // its own copy.
        SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    }
    HANDLE no_errors = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    if (in_read == INVALID_HANDLE_VALUE) {
        run.problems += "no input\n";
        return run;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read;
    startup.hStdOutput = out_write;
    startup.hStdError = no_errors;
    PROCESS_INFORMATION process{};
    std::wstring program = windows_path(cubrix);
    // The quotes keep a path with spaces as one argument. CreateProcessW may write to this buffer,
    // so it cannot be a constant string.
    std::wstring command_line = L"\"" + program + L"\"";
    const bool started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process) != 0;
    // The input's own end stays open here: it reads what the program left.
    CloseHandle(out_write);
    CloseHandle(no_errors);
    if (!started) {
        run.problems += "cubrix.exe did not start: error " + std::to_string(GetLastError()) + "\n";
        CloseHandle(in_read);
        CloseHandle(out_read);
        if (in_write != INVALID_HANDLE_VALUE) {
            CloseHandle(in_write);
        }
        return run;
    }

    OutputReader output;
    output.pipe = out_read;
    // Reading starts before the first send: a child blocked on a full output pipe would stop
    // taking input, and the sends would block in turn.
    std::thread reading([&] { output.run(); });
    if (input != ScriptInput::file) {
        for (const auto& step : script.steps) {
            if (step.kind == ScriptStep::Kind::send) {
                DWORD written = 0;
                if (WriteFile(in_write, step.text.data(), static_cast<DWORD>(step.text.size()), &written, nullptr) ==
                        0 ||
                    written != step.text.size()) {
                    run.problems += "a send was not written whole\n";
                }
            } else if (step.kind == ScriptStep::Kind::pause) {
                Sleep(static_cast<DWORD>(step.milliseconds));
                // A timeout of 0 only polls, and the |= keeps an end seen in an earlier pause.
                run.ended_in_a_pause |= WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
            } else {
                std::string wanted;
                for (const char each : step.text) {
                    // The table writes line ends as LF while the output is searched raw, so
                    // "quit\n" is looked for as "quit\r\n".
                    wanted += each == '\n' ? std::string("\r\n") : std::string(1, each);
                }
                if (!output.await(wanted)) {
                    run.problems += "no " + step.text + "\n";
                }
            }
        }
        // Gives the child its end of input; with the write end still open, read_to_end below would
        // wait forever on an emptied pipe.
        CloseHandle(in_write);
    }
    if (WaitForSingleObject(process.hProcess, run_timeout_ms) == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) {
            run.exit_code = code;
        }
    } else {
        TerminateProcess(process.hProcess, 255);
        // Termination is asynchronous, and the reader can finish only once the child's output
        // handle is gone. exit_code stays empty on this path.
        WaitForSingleObject(process.hProcess, run_timeout_ms);
    }
    reading.join();
    // The child's inherited handle shares its file position with in_read, so for a file this picks
    // up where the child stopped reading.
    run.unread_input = read_to_end(in_read);
    CloseHandle(in_read);
    CloseHandle(out_read);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.transcript = output.text;
    return run;
}
