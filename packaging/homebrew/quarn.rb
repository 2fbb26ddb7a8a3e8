# Homebrew formula: builds quarn from a source tarball with CMake; libcurl is the system's,
# opened at run time. Untested: at a release, set url to the tag's tarball and sha256 to
# its checksum (`shasum -a 256`), then `brew install --build-from-source ./quarn.rb`.
class Quarn < Formula
  desc "Puts ready-made React + TypeScript + Tailwind CSS components into a web project"
  homepage "https://github.com/quarn/quarn"
  url "https://github.com/quarn/quarn/archive/refs/tags/v0.1.0.tar.gz"
  sha256 "0000000000000000000000000000000000000000000000000000000000000000"
  license "MIT"

  depends_on "cli11" => :build
  depends_on "cmake" => :build
  depends_on "ninja" => :build
  depends_on "nlohmann-json" => :build
  depends_on "tl-expected" => :build
  uses_from_macos "curl"

  def install
    system "cmake", "-S", ".", "-B", "build", "-G", "Ninja", "-DQUARN_BUILD_TESTS=OFF",
           *std_cmake_args
    system "cmake", "--build", "build"
    # bin/quarn, the man page and the bash, zsh and fish completions.
    system "cmake", "--install", "build"
  end

  test do
    (testpath/"quarn.json").write <<~JSON
      {"style_dir": "lib/utils.ts", "components_dir": "components/quarn", "registry_url": null}
    JSON
    system bin/"quarn", "init"
    assert_predicate testpath/"app/globals.css", :exist?
    system bin/"quarn", "add", "card"
    assert_match "export", (testpath/"components/quarn/card.tsx").read
  end
end
