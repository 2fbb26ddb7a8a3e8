#pragma once

// A fresh temporary project directory per test, for the tests of what quarn reads about the
// user's project.
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace quarn::testing_support {

class ProjectTest : public testing::Test {
 protected:
  void SetUp() override {
    // A name no other run uses (mkdtemp is POSIX only).
    std::random_device random;
    do {
      root_ =
          std::filesystem::temp_directory_path() / ("quarn-project-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(root_));
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  void fresh() {
    TearDown();
    SetUp();
  }

  // Writes each {relative path: text}; a path ending in "/" is a directory.
  void make(const std::map<std::string, std::string>& files) const {
    for (const auto& [relative, text] : files) {
      const std::filesystem::path path = root_ / relative;
      std::filesystem::create_directories(relative.ends_with('/') ? path : path.parent_path());
      if (!relative.ends_with('/')) std::ofstream(path, std::ios::binary) << text;
    }
  }

  // The directory `relative` under the project, made when missing.
  std::string at(const std::string& relative) const {
    std::filesystem::create_directories(root_ / relative);
    return (root_ / relative).string();
  }

  std::filesystem::path root_;
};

}  // namespace quarn::testing_support
