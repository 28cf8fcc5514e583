// A test that runs korvan-graph as a process in a scratch folder of its own, with a hive of its
// own (inherited by the program) in which the module is registered before each test.
#pragma once

#include <string>
#include <vector>

#include "host_test_support.h"
#include "support/temp_registry.h"

namespace host_test {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Program({"register"}).exitCode, 0); }
    ProcessRun Program(std::vector<std::string> args) {
        args.insert(args.begin(), KORVAN_GRAPH_PROGRAM);
        return RunProcess(std::move(args), m_dir);
    }
    std::string Path(const std::string& name) const { return m_dir.Path(name); }
    // name in the folder, written with bytes; its path.
    std::string Write(const std::string& name, const std::string& bytes) {
        WriteAll(Path(name), bytes);
        return Path(name);
    }

    korvan::testing::TempRegistry m_registry;
    TempDir m_dir;
};

} // namespace host_test
