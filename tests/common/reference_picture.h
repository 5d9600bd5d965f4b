// Comparing a picture the host program saves with a reference picture kept in tests/data.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "host_picture.h"
#include "program_runner.h"
#include "temp_folder.h"

// The share of the pixels of two pictures of one size that differ by more than tol in some channel.
inline double differingShare(const host::Canvas& a, const host::Canvas& b, int tol) {
  size_t differ = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const host::Canvas::Pixel p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(p.r - q.r) > tol || std::abs(p.g - q.g) > tol || std::abs(p.b - q.b) > tol) ++differ;
    }
  return double(differ) / (double(a.width()) * a.height());
}

// Runs script (which saves spider.png) with the level's host program and compares the picture
// with tests/data/<reference>: fewer than 0.5 % of the pixels may differ by more than 48.
inline void expectReferencePicture(const std::string& script, const std::string& reference) {
  const TempFolder work("tessary-reference-picture");
  std::ofstream(work.path() / "picture.script") << script;
  const ProgramResult r = runHostProgram({"-o", (work.path() / "out").string(), "picture.script"}, work.path());
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  host::Canvas got, want;
  std::string error;
  ASSERT_TRUE(host::readPng((work.path() / "out" / "spider.png").string(), got, error)) << error;
  ASSERT_TRUE(host::readPng(std::string(TESSARY_SOURCE_DIR) + "/tests/data/" + reference, want, error)) << error;
  ASSERT_EQ(got.width(), want.width());
  ASSERT_EQ(got.height(), want.height());
  EXPECT_LT(differingShare(got, want, 48), 0.005);
}
