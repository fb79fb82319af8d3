/*
 * Splits standard output in two: an answer stream on a duplicate of the original descriptor, and
 * descriptor 1 itself, which is pointed elsewhere for whatever else prints there. The state is
 * process-wide, made by the first setUp and left alone by later calls. say and sayText write to
 * the answer stream, complain to standard error.
 */
#include "core/Console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>

#include "core/VisibleText.h"

namespace sensorctl {

namespace {
FILE* g_pAnswer = nullptr;
bool g_bVerbose = false;
}  // namespace

void Console::setUp(bool p_bVerbose)
{
    if (nullptr != g_pAnswer) return;
    g_bVerbose = p_bVerbose;
    // Text already buffered must leave before descriptor 1 is redirected, or it would end up with
    // the traces.
    fflush(stdout);
    const int fdAnswer = dup(STDOUT_FILENO);
    g_pAnswer = fdAnswer >= 0 ? fdopen(fdAnswer, "w") : nullptr;
    if (nullptr == g_pAnswer) {
        // Without a second descriptor the answers and the traces share standard output.
        if (fdAnswer >= 0) close(fdAnswer);
        g_pAnswer = stdout;
        return;
    }
    const int fdTrace = p_bVerbose ? dup(STDERR_FILENO) : open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fdTrace >= 0) {
        dup2(fdTrace, STDOUT_FILENO);
        close(fdTrace);
    }
}

FILE* Console::answer()
{
    return nullptr != g_pAnswer ? g_pAnswer : stdout;
}

bool Console::verbose()
{
    return g_bVerbose;
}

void Console::flush()
{
    fflush(stdout);
    fflush(answer());
}

void say(const char* p_szFormat, ...)
{
    va_list args;
    va_start(args, p_szFormat);
    va_list argsAgain;
    va_copy(argsAgain, args);
    // This pass only measures, and it uses up args, hence the copy for the second pass. A length
    // of 7 needs 8 bytes for the closing NUL, which resize then drops.
    const int nLength = vsnprintf(nullptr, 0, p_szFormat, args);
    va_end(args);
    if (nLength > 0) {
        std::string strText(static_cast<size_t>(nLength) + 1, '\0');
        vsnprintf(&strText[0], strText.size(), p_szFormat, argsAgain);
        strText.resize(static_cast<size_t>(nLength));
        sayText(strText);
    }
    va_end(argsAgain);
}

void sayText(const std::string& p_strText)
{
    // Labels and texts of a profile may carry escape sequences: the terminal sees them, never obeys them.
    const std::string strVisible = visibleText(p_strText);
    fwrite(strVisible.data(), 1, strVisible.size(), Console::answer());
}

void complain(const std::string& p_strLine)
{
    Console::flush();
    const std::string strShown = shownLine(p_strLine);
    fprintf(stderr, "sensorctl: %s\n", strShown.c_str());
    fflush(stderr);
}

}  // namespace sensorctl
