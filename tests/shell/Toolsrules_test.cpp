/*
 * Checks where Tools puts the compute and project defaults files and where it loads them from,
 * given a project file or only a working folder. It also checks the debug log path and the project
 * status text. Every path is built under a temporary folder, so expected and actual paths compare
 * as plain strings.
 */
#include <gtest/gtest.h>

#include "shell/Toolsrules.h"
#include "support/Testutils.h"

using namespace Tools;

TEST(Toolsrules, DefaultsFilesFollowTheProjectOrTheWorkingFoldersProjectFolder)
{
    TestSupport::TempDir dir;
    const std::string working = dir.Path().string();
    const std::string project = (dir / "survey" / "line7.fbp").string();
    EXPECT_EQ(SaveDefaultsPath(project, working, "_compute_defaults._fbp"),
              (dir / "survey" / "_compute_defaults._fbp").string());
    // With no project file, defaults go in a Project folder under the working folder.
    EXPECT_EQ(SaveDefaultsPath("", working, "_project_defaults._fbp"),
              (dir / "Project" / "_project_defaults._fbp").string());
    EXPECT_EQ(ComputeDefaultsPathOf(project), (dir / "survey" / "_compute_defaults._fbp").string());

    // Loading project defaults looks beside the project only when its file exists.
    EXPECT_EQ(LoadProjectDefaultsPath(project, working), (dir / "Project" / "_project_defaults._fbp").string());
    EXPECT_EQ(LoadProjectDefaultsPath("", working), (dir / "Project" / "_project_defaults._fbp").string());
    // The project file has to exist before its folder wins. Writing a one-line file beside it
    // switches the answer from the Project folder to the survey folder.
    std::filesystem::create_directories(dir / "survey");
    TestSupport::WriteFile(project, "[APPLICATION]\r\n");
    EXPECT_EQ(LoadProjectDefaultsPath(project, working), (dir / "survey" / "_project_defaults._fbp").string());
}

TEST(Toolsrules, DebugLogReportAndStatusTexts)
{
    EXPECT_EQ(DebugLogPathOf("/data/fb"), "/data/fb/debug_network.txt");
    // The status text keeps only the file's base name, spaces included, and drops both folder and
    // extension.
    EXPECT_EQ(ProjectStatusText("/projects/Line 7.fbp"), "Project: Line 7");
    EXPECT_EQ(ProjectStatusText(""), "Project: ");
}
