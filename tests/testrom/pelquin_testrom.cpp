// pelquin-testrom: runs a public test image on the console model (interpreter only) and
// judges it by the image's own result protocol. Last line "PASS" or "FAIL: <reason>"; exit 0
// or 1. With --expect DIR the image's manifest path (--name) is looked up in DIR/*.txt:
// an image listed there must pass at the alignments its line names (all by default), with the
// RAM fill and region its line names; one listed nowhere, or not for this alignment, never
// fails the run (exit 77, skipped) and says "NEW PASS" when it passes.
#include "tests/testrom/testrom_machine.h"
#include "tests/testrom/testrom_verdict.h"
#include "core/machine.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

static const char *s_usage =
    "usage: pelquin-testrom --result nestest|p6000|zp_f8|zp_f0|screen|accuracycoin [--frames N]\n"
    "       [--align A] [--region ntsc|pal] [--ram-init zeros|ones|pattern] [--hashes]\n"
    "       [--expect DIR --name PATH] IMAGE\n";

static bool read_file(const char *path, std::vector<u8> &out) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    u8 buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    fclose(f);
    return true;
}

// The entry for NAME in DIR/*.txt (one manifest path per line with its options, # comments).
// 1 listed, 0 not, -1 a malformed list (err says where).
static int expect_lookup(const char *dir, const char *name, ExpectEntry &out, std::string &err) {
    DIR *d = opendir(dir);
    if (!d) return 0;
    int found = 0;
    std::vector<std::string> files;
    while (struct dirent *e = readdir(d)) {
        size_t len = strlen(e->d_name);
        if (len >= 5 && strcmp(e->d_name + len - 4, ".txt") == 0) files.push_back(e->d_name);
    }
    closedir(d);
    for (const std::string &fn : files) {
        std::string path = std::string(dir) + "/" + fn;
        FILE *f = fopen(path.c_str(), "r");
        if (!f) continue;
        char line[1024];
        int n = 0;
        while (fgets(line, sizeof line, f)) {
            n++;
            ExpectEntry e;
            std::string why;
            if (!expect_parse_line(line, e, why)) {
                err = path + ":" + std::to_string(n) + ": " + why;
                fclose(f);
                return -1;
            }
            if (e.path != name) continue;
            bool same = e.aligns == out.aligns && e.ram_init == out.ram_init && e.pal == out.pal;
            if (found && !same) {
                err = path + ":" + std::to_string(n) + ": " + name +
                      " is listed again with other options";
                fclose(f);
                return -1;
            }
            out = e;
            found = 1;
        }
        fclose(f);
    }
    return found;
}

int main(int argc, char **argv) {
    TestromOptions o;
    const char *image = nullptr, *expect_dir = nullptr, *name = nullptr;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        bool more = i + 1 < argc;
        if (!strcmp(a, "--result") && more) o.result = argv[++i];
        else if (!strcmp(a, "--frames") && more) o.frames = atoi(argv[++i]);
        else if (!strcmp(a, "--align") && more) o.align = atoi(argv[++i]);
        else if (!strcmp(a, "--ram-init") && more) {
            const char *r = argv[++i];
            if (!strcmp(r, "pattern")) o.ram_init = CYC_RAM_PATTERN;
            else if (!strcmp(r, "zeros")) o.ram_init = CYC_RAM_ZEROS;
            else if (!strcmp(r, "ones")) o.ram_init = CYC_RAM_ONES;
            else {
                fprintf(stderr, "unknown RAM fill \"%s\" (zeros, ones or pattern)\n%s", r, s_usage);
                return 2;
            }
        } else if (!strcmp(a, "--region") && more) {
            const char *r = argv[++i];
            if (!strcmp(r, "pal")) o.pal = true;
            else if (strcmp(r, "ntsc") != 0) {
                fprintf(stderr, "unknown region \"%s\" (ntsc or pal)\n%s", r, s_usage);
                return 2;
            }
        } else if (!strcmp(a, "--hashes")) o.hashes = true;
        else if (!strcmp(a, "--expect") && more) expect_dir = argv[++i];
        else if (!strcmp(a, "--name") && more) name = argv[++i];
        else if (a[0] == '-' || image) {
            fprintf(stderr, "unexpected argument \"%s\"\n%s", a, s_usage);
            return 2;
        } else image = a;
    }
    if (!image || !o.result) {
        fprintf(stderr, "%s", s_usage);
        return 2;
    }
    if (o.align < 0 || o.frames < 0) {
        fprintf(stderr, "alignment and frame count must not be negative\n");
        return 2;
    }
    bool must_pass = true;
    std::string why_not; // why a listed image need not pass here
    if (expect_dir) {
        ExpectEntry e;
        std::string err;
        int listed = expect_lookup(expect_dir, name ? name : image, e, err);
        if (listed < 0) {
            fprintf(stderr, "%s\n", err.c_str());
            return 2;
        }
        must_pass = listed && o.align <= 3 && ((e.aligns >> o.align) & 1);
        if (listed && !must_pass)
            why_not = "listed, but not for alignment " + std::to_string(o.align);
        if (listed && e.ram_init >= 0 && o.ram_init < 0) o.ram_init = e.ram_init;
        if (listed && e.pal) o.pal = true;
    }

    std::vector<u8> data;
    std::string reason;
    bool pass = false;
    if (!read_file(image, data)) {
        if (expect_dir) {
            printf("SKIP: cannot read %s (test ROM folder absent?)\n", image);
            return 77;
        }
        reason = std::string("cannot read ") + image;
    } else {
        pass = testrom_run(o, image, data.data(), data.size(), reason);
    }
    if (pass) {
        if (!must_pass)
            printf("NEW PASS: %s passes but is %s\n", name ? name : image,
                   why_not.empty() ? "in no expectation list" : why_not.c_str());
        printf("PASS\n");
        return 0;
    }
    if (!must_pass) {
        printf("(%s: this failure does not fail the run)\n",
               why_not.empty() ? "not in the expectation list yet" : why_not.c_str());
        printf("FAIL: %s\n", reason.c_str());
        return 77;
    }
    printf("FAIL: %s\n", reason.c_str());
    return 1;
}
