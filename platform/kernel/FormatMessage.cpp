// FormatMessage: system error texts and message strings with inserts.
#include "kernel_handles.h"
#include "kernel_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Texts are stored without a line break. FormatMessage adds one, so an entry here should not end
// in its own.
struct SystemMessage {
    DWORD code;
    const char* text;
};

// The errors the layer reports, in the wording users know from Windows.
const SystemMessage kSystemMessages[] = {
    { ERROR_SUCCESS, "The operation completed successfully." },
    { ERROR_INVALID_FUNCTION, "Incorrect function." },
    { ERROR_FILE_NOT_FOUND, "The system cannot find the file specified." },
    { ERROR_PATH_NOT_FOUND, "The system cannot find the path specified." },
    { ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file." },
    { ERROR_ACCESS_DENIED, "Access is denied." },
    { ERROR_INVALID_HANDLE, "The handle is invalid." },
    { ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command." },
    { ERROR_INVALID_DATA, "The data is invalid." },
    { ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation." },
    { ERROR_INVALID_DRIVE, "The system cannot find the drive specified." },
    { ERROR_CURRENT_DIRECTORY, "The directory cannot be removed." },
    { ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive." },
    { ERROR_NO_MORE_FILES, "There are no more files." },
    { ERROR_WRITE_PROTECT, "The media is write protected." },
    { ERROR_NOT_READY, "The device is not ready." },
    { ERROR_BAD_LENGTH, "The program issued a command but the command length is incorrect." },
    { ERROR_SEEK, "The drive cannot locate a specific area or track on the disk." },
    { ERROR_WRITE_FAULT, "The system cannot write to the specified device." },
    { ERROR_READ_FAULT, "The system cannot read from the specified device." },
    { ERROR_GEN_FAILURE, "A device attached to the system is not functioning." },
    { ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process." },
    { ERROR_LOCK_VIOLATION, "The process cannot access the file because another process has locked a portion of the file." },
    { ERROR_HANDLE_EOF, "Reached the end of the file." },
    { ERROR_HANDLE_DISK_FULL, "The disk is full." },
    { ERROR_NOT_SUPPORTED, "The request is not supported." },
    { ERROR_BAD_NETPATH, "The network path was not found." },
    { ERROR_NETWORK_ACCESS_DENIED, "Network access is denied." },
    { ERROR_BAD_NET_NAME, "The network name cannot be found." },
    { ERROR_FILE_EXISTS, "The file exists." },
    { ERROR_CANNOT_MAKE, "The directory or file cannot be created." },
    { ERROR_INVALID_PARAMETER, "The parameter is incorrect." },
    { ERROR_BROKEN_PIPE, "The pipe has been ended." },
    { ERROR_BUFFER_OVERFLOW, "The file name is too long." },
    { ERROR_DISK_FULL, "There is not enough space on the disk." },
    { ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system." },
    { ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small." },
    { ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect." },
    { ERROR_MOD_NOT_FOUND, "The specified module could not be found." },
    { ERROR_PROC_NOT_FOUND, "The specified procedure could not be found." },
    { ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file." },
    { ERROR_DIR_NOT_ROOT, "The directory is not a subdirectory of the root directory." },
    { ERROR_DIR_NOT_EMPTY, "The directory is not empty." },
    { ERROR_BUSY, "The requested resource is in use." },
    { ERROR_BAD_ARGUMENTS, "One or more arguments are not correct." },
    { ERROR_BAD_PATHNAME, "The specified path is invalid." },
    { ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists." },
    { ERROR_BAD_EXE_FORMAT, "The file is not a valid application." },
    { ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered." },
    { ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long." },
    { ERROR_NO_DATA, "The pipe is being closed." },
    { ERROR_MORE_DATA, "More data is available." },
    { WAIT_TIMEOUT, "The wait operation timed out." },
    { ERROR_NO_MORE_ITEMS, "No more data is available." },
    { ERROR_DIRECTORY, "The directory name is invalid." },
    { ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller." },
    { ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore." },
    { ERROR_PARTIAL_COPY, "Only part of a ReadProcessMemory or WriteProcessMemory request was completed." },
    { ERROR_INVALID_ADDRESS, "Attempt to access invalid address." },
    { ERROR_ARITHMETIC_OVERFLOW, "Arithmetic result exceeded 32 bits." },
    { ERROR_ABANDONED_WAIT_0, "The wait completed because a mutex was abandoned." },
    { ERROR_OPERATION_ABORTED, "The I/O operation has been aborted because of either a thread exit or an application request." },
    { ERROR_IO_INCOMPLETE, "Overlapped I/O event is not in a signaled state." },
    { ERROR_IO_PENDING, "Overlapped I/O operation is in progress." },
    { ERROR_NOACCESS, "Invalid access to memory location." },
    { ERROR_INVALID_FLAGS, "Invalid flags." },
    { ERROR_UNRECOGNIZED_VOLUME, "The volume does not contain a recognized file system." },
    { ERROR_CANTOPEN, "The configuration registry key could not be opened." },
    { ERROR_CANTREAD, "The configuration registry key could not be read." },
    { ERROR_CANTWRITE, "The configuration registry key could not be written." },
    { ERROR_REGISTRY_RECOVERED, "One of the files in the registry database had to be recovered by use of a log or alternate copy. The recovery was successful." },
    { ERROR_REGISTRY_CORRUPT, "The registry is corrupted." },
    { ERROR_REGISTRY_IO_FAILED, "An I/O operation initiated by the registry failed unrecoverably." },
    { ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion." },
    { ERROR_NO_UNICODE_TRANSLATION, "No mapping for the Unicode character exists in the target multi-byte code page." },
    { ERROR_NOT_FOUND, "Element not found." },
    { ERROR_BAD_DEVICE, "The specified device name is invalid." },
    { ERROR_CANCELLED, "The operation was canceled by the user." },
    { ERROR_FILE_CORRUPT, "The file or directory is corrupted and unreadable." },
    { ERROR_DISK_CORRUPT, "The disk structure is corrupted and unreadable." },
    { ERROR_TIMEOUT, "This operation returned because the timeout period expired." },
    { ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle." },
    { ERROR_CLASS_ALREADY_EXISTS, "Class already exists." },
    { ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist." },
    { ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system." },
};

constexpr DWORD kMessageNotFound = 317; // ERROR_MR_MID_NOT_FOUND

// Scans the table from the top and answers the first entry whose code is equal. An unlisted code
// gives nullptr, which FormatMessage turns into a failed call. The text is a string literal, so
// nobody has to free it.
const char* SystemText(DWORD code)
{
    for (const auto& message : kSystemMessages)
        if (message.code == code)
            return message.text;
    return nullptr;
}

// One insert: the argument printed with the printf format between the '!'s.
std::string FormatInsert(const std::string& format, DWORD_PTR value)
{
    // The format comes without its percent sign: "04d" becomes "%04d", and the default "s" becomes
    // "%s". Putting the sign in front also keeps spec from being empty, so back() below is valid
    // even for an insert written as "!!".
    std::string spec = "%" + format;
    // "I64" is the Microsoft length prefix for 64-bit integers, which the standard printf family
    // spells "ll": "%I64d" becomes "%lld". The loop ends because the replacement contains no
    // "I64".
    for (size_t at; (at = spec.find("I64")) != std::string::npos;)
        spec.replace(at, 3, "ll");
    // The last character of the format decides how the argument is read, since the caller passes
    // each one as a plain pointer-sized number.
    char conversion = spec.back();
    // Bounds one insert, not the whole message: snprintf cuts an insert at 511 characters and
    // still ends it with a nul.
    char buffer[512];
    if (conversion == 's') {
        // The number is the address of the string. A null address prints as "(null)" instead of
        // being handed to snprintf, where %s with null is undefined.
        const char* text = reinterpret_cast<const char*>(value);
        std::snprintf(buffer, sizeof buffer, spec.c_str(), text ? text : "(null)");
    } else if (conversion == 'c') {
        // A char travels through variable arguments as an int, so that is the type %c has to be
        // given.
        std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<int>(value));
    } else if (std::strchr("diuxXo", conversion)) {
        // The argument's type must match the length modifier left in spec. With 'l', "ll" or 'z'
        // the whole value is passed; otherwise it is narrowed to 32 bits, so 0xFFFFFFFF prints as
        // -1 under "d" and as 4294967295 under "u".
        bool wide = spec.find('l') != std::string::npos || spec.find('z') != std::string::npos;
        bool isSigned = conversion == 'd' || conversion == 'i';
        if (wide)
            std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned long long>(value));
        else if (isSigned)
            std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<int>(value));
        else
            std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned>(value));
    } else {
        // A conversion that is not handled, such as "e" or "f", yields empty text. The insert
        // disappears and the message as a whole still succeeds.
        return {};
    }
    return buffer;
}

// Expands %1..%99 (with an optional !format!), %n, %0, %% and %<char>.
// Answers false when an insert names an argument that was not given.
bool ExpandInserts(const std::string& text, bool ignoreInserts, const DWORD_PTR* array, va_list* list, std::string& out)
{
    // Arguments already taken from the va_list, so that a text may name them in any order and more
    // than once.
    std::vector<DWORD_PTR> fromList;
    auto argument = [&](int index, DWORD_PTR& value) {
        // Inserts count from 1, so %1 reads array[0]. The array carries no length: the caller must
        // supply an entry for the highest number the text names.
        if (array) {
            value = array[index - 1];
            return true;
        }
        // With neither an array nor a list there is nothing to insert. This false travels through
        // ExpandInserts and ends as ERROR_INVALID_PARAMETER.
        if (!list)
            return false;
        // A va_list can only be walked in order: take arguments up to this one.
        if (fromList.size() < static_cast<size_t>(index)) {
            va_list copy;
            // Reading from a copy leaves the caller's list at its first argument, so a higher
            // index can start over later. For "%2 %1 %3" the first insert reads two arguments, the
            // second finds its value in fromList, and the third reads three from the beginning.
            va_copy(copy, *list);
            // The copy starts at the first argument again, so values kept from an earlier walk
            // would otherwise shift the positions.
            fromList.clear();
            // Lower arguments are read even if the text never names them: a text with only %3
            // still needs three arguments, each taken as a pointer-sized integer.
            for (int i = 0; i < index; ++i)
                fromList.push_back(va_arg(copy, DWORD_PTR));
            va_end(copy);
        }
        value = fromList[index - 1];
        return true;
    };
    // Each branch leaves i on the last character it consumed, and the loop's own step then moves
    // to the next one.
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A percent sign at the very end has nothing to escape and is copied as it is.
        if (c != '%' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        char next = text[i + 1];
        // '0' is left out of the range because %0 is not an insert but the end mark handled
        // further down.
        if (next >= '1' && next <= '9') {
            size_t start = i;
            int index = next - '0';
            i += 1;
            // At most two digits belong to the number: "%12" is insert 12, while "%123" is insert
            // 12 followed by a literal 3.
            if (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
                index = index * 10 + (text[i + 1] - '0');
                ++i;
            }
            std::string format = "s";
            if (i + 1 < text.size() && text[i + 1] == '!') {
                // In "%1!04d!" i stands on the digit at position 1 and the closing mark is at 6,
                // so the format is the 3 characters from position 3, "04d". Without a closing mark
                // the insert stays a string and the '!' is copied as ordinary text.
                size_t close = text.find('!', i + 2);
                if (close != std::string::npos) {
                    format = text.substr(i + 2, close - i - 2);
                    i = close;
                }
            }
            // This comes before the argument lookup, so a caller that ignores inserts need not
            // pass any arguments. The whole sequence, with its format, is copied back from start.
            if (ignoreInserts) {
                out += text.substr(start, i - start + 1);
                continue;
            }
            DWORD_PTR value = 0;
            if (!argument(index, value))
                return false;
            out += FormatInsert(format, value);
            continue;
        }
        // Only the percent sign is copied here; the next round copies the character after it. When
        // inserts are ignored, the text therefore comes out unchanged, with %n and %0 left as
        // written.
        if (ignoreInserts) {
            out += c;
            continue;
        }
        ++i;
        if (next == '0')
            return true; // ends the message, no line break after it
        if (next == 'n')
            out += "\r\n";
        else
            out += next; // %%, %., %!, %space and the like stand for the character
    }
    return true;
}

} // namespace

// Works in three steps: choose the text, expand it, deliver it. The result is the number of
// characters without the closing nul, and 0 means failure. If both source flags are set, the
// string wins over the system table.
DWORD FormatMessage(DWORD flags, LPCVOID source, DWORD messageId, DWORD /*languageId*/, LPSTR buffer, DWORD size,
                    va_list* arguments)
{
    std::string text;
    if (flags & FORMAT_MESSAGE_FROM_STRING) {
        if (!source) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // The source must end with a nul, as no length is passed for it.
        text = static_cast<const char*>(source);
    } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
        // HRESULTs made from Windows errors carry the error in their low word.
        DWORD code = (messageId & 0xFFFF0000u) == 0x80070000u ? (messageId & 0xFFFF) : messageId;
        // For example 0x80070005 has the matching high word and is looked up as 5, "Access is
        // denied.", while a plain 5 is looked up directly.
        const char* found = SystemText(code);
        if (!found) {
            SetLastError(kMessageNotFound);
            return 0;
        }
        // "Access is denied." has 17 characters, so with the line break the call returns 19.
        text = std::string(found) + "\r\n";
    } else {
        // Message tables of modules are not kept.
        SetLastError(kMessageNotFound);
        return 0;
    }

    std::string out;
    const bool ignore = flags & FORMAT_MESSAGE_IGNORE_INSERTS;
    // The last parameter is either a pointer to a va_list or the array itself, and only the flag
    // tells which. If the flag is set but the pointer is null, both sources are null and the first
    // insert that needs a value fails the call.
    const auto* array = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) ? reinterpret_cast<const DWORD_PTR*>(arguments) : nullptr;
    // On failure out may hold half a message, which is dropped here; the caller's buffer has not
    // been touched yet.
    if (!ExpandInserts(text, ignore, array, array ? nullptr : arguments, out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }

    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // In this mode buffer is not the text's destination but the address of a pointer that
        // receives the new block.
        if (!buffer) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // Here size is a minimum, not a limit: 19 characters with size 0 get 20 bytes, and with
        // size 100 they get 100.
        size_t bytes = std::max<size_t>(out.size() + 1, size);
        auto* block = static_cast<char*>(LocalAlloc(LPTR, bytes));
        if (!block)
            return 0;
        // The block now belongs to the caller, who releases it with LocalFree.
        std::memcpy(block, out.c_str(), out.size() + 1);
        *reinterpret_cast<LPSTR*>(buffer) = block;
        return static_cast<DWORD>(out.size());
    }
    // The closing nul needs room too: 19 characters require a size of at least 20. A buffer that
    // is too small gets nothing at all rather than a shortened text.
    if (!buffer || out.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<DWORD>(out.size());
}
