// Lists the member names of a zip archive, one per line, the way "unzip -Z -1 NAME" does.
// The map discovery runs it when Info-ZIP's unzip is not installed.

#include <zip.h>

#include <glob.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Exit statuses as Info-ZIP's zipinfo gives them.
constexpr int kOk = 0;
constexpr int kWarning = 1;   // an empty archive
constexpr int kNoArchive = 9; // missing, unreadable or damaged
constexpr int kUsage = 10;

// Control characters are shown as "^X" so that a member name always stays on its own line.
void printMemberName(const char *name)
{
    std::string line;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p) {
        if (*p < 0x20) {
            line += '^';
            line += static_cast<char>(*p + 0x40);
        } else {
            line += static_cast<char>(*p);
        }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

int listArchive(const char *path)
{
    struct stat st {};
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "unzip: cannot find or open %s.\n", path);
        return kNoArchive;
    }
    // libzip takes an empty file for an empty archive; it holds no zip directory at all.
    if (st.st_size == 0) {
        std::fprintf(stderr, "unzip: cannot find zipfile directory in %s.\n", path);
        return kNoArchive;
    }

    int error = 0;
    zip_t *archive = zip_open(path, ZIP_RDONLY, &error);
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, error);
        std::fprintf(stderr, "unzip: cannot read %s: %s\n", path, zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return kNoArchive;
    }

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    int status = kOk;
    if (count <= 0) {
        std::fputs("Empty zipfile.\n", stdout);
        status = kWarning;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        // Raw bytes, as stored: Info-ZIP's lister prints names unconverted too.
        const char *name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name) {
            std::fprintf(stderr, "unzip: damaged entry %lld in %s: %s\n", static_cast<long long>(i), path,
                         zip_strerror(archive));
            status = kNoArchive;
            break;
        }
        printMemberName(name);
    }
    zip_discard(archive);
    return status;
}

// Info-ZIP reads the archive argument as a pattern when it holds an unescaped '*', '?' or '['.
bool isPattern(const char *name)
{
    for (const char *p = name; *p; ++p) {
        if (*p == '\\' && p[1])
            ++p;
        else if (*p == '*' || *p == '?' || *p == '[')
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 || std::strcmp(argv[1], "-Z") != 0 || std::strcmp(argv[2], "-1") != 0) {
        std::fputs("usage: unzip -Z -1 ARCHIVE\n"
                   "Lists the member names of a zip archive, one per line.\n",
                   stderr);
        return kUsage;
    }
    const char *name = argv[3];
    if (!isPattern(name))
        return listArchive(name);

    glob_t matches{};
    if (glob(name, 0, nullptr, &matches) != 0 || matches.gl_pathc == 0) {
        globfree(&matches);
        std::fprintf(stderr, "unzip: cannot find or open %s.\n", name);
        return kNoArchive;
    }
    int status = kOk;
    size_t listed = 0;
    for (size_t i = 0; i < matches.gl_pathc; ++i) {
        if (i > 0)
            std::fputc('\n', stdout);
        const int archiveStatus = listArchive(matches.gl_pathv[i]);
        if (archiveStatus <= kWarning)
            ++listed;
        if (archiveStatus > status)
            status = archiveStatus;
    }
    if (matches.gl_pathc > 1)
        std::fprintf(stderr, "\n%zu archives were successfully processed.\n", listed);
    globfree(&matches);
    return status;
}
