// The bundled examples compile without a message into disassembler files
// whose images walk cleanly, each made from the template that the
// example's labels choose.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "image_check.h"
#include "test_support.h"

using namespace test_support;

namespace {

std::vector<std::string> example_files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(source_dir + "/examples"))
        if (entry.path().extension() == ".dsc") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The template header of a disassembler file: parts (byte 8) and byte
// order (byte 9, 1 little-endian).
struct TemplateChoice {
    int parts;
    int little_endian;
};

// Examples whose template is known; any other example only has to compile.
const std::map<std::string, TemplateChoice> known_templates = {
    {"z80.dsc", {1, 0}},
    {"6502.dsc", {1, 0}},
    {"i8086.dsc", {2, 1}},  // parts = 2, type = little: template.l2p
};

TEST(Examples, EveryExampleCompilesWithoutMessages) {
    std::vector<std::string> names = example_files();
    for (const auto& [name, choice] : known_templates)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "examples/" << name << " is missing";
    for (const std::string& name : names) {
        SCOPED_TRACE("examples/" + name);
        TempDir dir;
        RunResult run = run_in_process(dir.path(), {dscc_path, source_dir + "/examples/" + name});
        std::string report = after_banner(run.out);
        EXPECT_EQ(run.code, 0) << report;
        EXPECT_EQ(report.find("error"), std::string::npos) << report;
        EXPECT_EQ(report.find("warning"), std::string::npos) << report;
        EXPECT_NE(report.find("Used "), std::string::npos) << report;

        std::string dis = read_file(dir.file(name.substr(0, name.find('.')) + ".dis"));
        ASSERT_EQ(image_check::check_file(std::vector<uint8_t>(dis.begin(), dis.end())), "");
        EXPECT_EQ(dis.substr(0, 8), "DSCCTPL1");
        auto known = known_templates.find(name);
        if (known == known_templates.end()) continue;
        EXPECT_EQ(static_cast<unsigned char>(dis[8]), known->second.parts) << "number of parts";
        EXPECT_EQ(static_cast<unsigned char>(dis[9]), known->second.little_endian) << "byte order";
    }
}

}  // namespace
