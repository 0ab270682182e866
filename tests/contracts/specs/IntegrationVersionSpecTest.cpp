/*
 * Checks the bundle manifest and the integration version record that holds one. Single fields are
 * read first, then tables run through CheckSpecCases compare whole texts. The manifest writes its
 * plain numbers and flags even when nothing was given, while the version record leaves out what is
 * absent, so an empty object grows in one and stays empty in the other.
 */
#include "contracts/specs/IntegrationVersionSpec.h"

#include <gtest/gtest.h>

#include "SpecCases.h"

namespace duvran::contracts {
namespace {

// The zeros can't be told from zeros that were sent, whereas the optional texts show that they
// were missing.
TEST(BundleManifest, MissingNumbersAndFlagsReadZeroAndOptionalTextsAbsent) {
    const auto manifest =
        DuvranJson::Read<BundleManifest>(R"({"runtime":"camel-main"})", DuvranJson::Lenient);
    EXPECT_EQ(manifest.javaMin, 0);
    EXPECT_EQ(manifest.memoryMb, 0);
    EXPECT_FALSE(manifest.camelMaster);
    EXPECT_EQ(manifest.agentMin, std::nullopt);
    EXPECT_EQ(manifest.platformSet, std::nullopt);
}

TEST(BundleManifest, ReadsAndWritesBack) {
    // The memory case is one above 2147483647, the largest signed 32-bit value, and must be
    // refused rather than wrapped. Sizes and memory may come as text, so "12" and "512" are
    // written as numbers. A file entry with only an unknown member still writes its size as 0.
    const SpecCase cases[] = {
        {"empty object", "{}", R"({"javaMin":0,"memoryMb":0,"camelMaster":false})"},
        {"memory beyond 32 bits fails", R"({"memoryMb":2147483648})", nullptr},
        {"null java release fails", R"({"javaMin":null})", nullptr},
        {"a kamelet that says null for reached fails", R"({"kamelets":[{"name":"k","reached":null}]})",
         nullptr},
        {"a file's size as text", R"({"files":[{"path":"a.yaml","size":"12"}]})",
         R"({"files":[{"path":"a.yaml","size":12}],"javaMin":0,"memoryMb":0,"camelMaster":false})"},
        {"entries in declaration order",
         R"({"platformSet":"p","jars":[{"kind":"lib","size":3,"gav":"g:a:1"}],"kamelets":[{"reached":true,"name":"k"}],"memoryMb":"512"})",
         R"({"jars":[{"gav":"g:a:1","size":3,"kind":"lib"}],"kamelets":[{"name":"k","reached":true}],)"
         R"("javaMin":0,"memoryMb":512,"camelMaster":false,"platformSet":"p"})"},
        {"unknown members at every level", R"({"files":[{"zz":{"a":1.50}}],"zz":{"a":1.50}})",
         R"({"files":[{"size":0}],"javaMin":0,"memoryMb":0,"camelMaster":false})",
         R"({"files":[{"size":0,"zz":{"a":1.50}}],"javaMin":0,"memoryMb":0,"camelMaster":false,"zz":{"a":1.50}})"},
    };
    CheckSpecCases<BundleManifest>(cases);
}

TEST(IntegrationVersionSpec, ReadsAndWritesBack) {
    // A null endpoints is dropped, but an empty variableNames and an empty bundleDigest are values
    // and stay. A nested manifest that gives only javaMin 17 is written with its other defaults
    // filled in.
    const SpecCase cases[] = {
        {"empty object", "{}", "{}"},
        {"optional lists stay absent", R"({"version":"1.4.0","variableNames":[],"endpoints":null})",
         R"({"version":"1.4.0","variableNames":[]})"},
        {"manifest and endpoints nested",
         R"({"ownedNames":["a"],"endpoints":{"publishes":[{"channel":"c"}]},"manifest":{"javaMin":17},"bundleDigest":""})",
         R"({"bundleDigest":"","manifest":{"javaMin":17,"memoryMb":0,"camelMaster":false},)"
         R"("endpoints":{"publishes":[{"channel":"c"}]},"ownedNames":["a"]})"},
        {"unknown member", R"({"zz":{"a":1.50}})", "{}", R"({"zz":{"a":1.50}})"},
    };
    CheckSpecCases<IntegrationVersionSpec>(cases);
}

}  // namespace
}  // namespace duvran::contracts
