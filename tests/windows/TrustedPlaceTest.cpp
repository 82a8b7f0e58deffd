// SPDX-License-Identifier: MIT
// Which PATH folders QORVEL.dll may come from: the owners and permissions that leave a folder or
// file to the administration alone, as security descriptors of folders Windows has or a user
// might make, and the drives that are never looked at.
#include "TrustedPlace.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <string>

namespace {

struct DescriptorCase {
    std::string Name;
    std::wstring Sddl;
    bool OnlyAdministration;
};

void PrintTo(const DescriptorCase& c, std::ostream* os)
{
    *os << c.Name;
}

const std::wstring kTrustedInstaller = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
const std::wstring kSomeUser = L"S-1-5-21-1-2-3-1001";

const DescriptorCase kDescriptorCases[] = {
    {"ProgramFilesLike",
     L"O:" + kTrustedInstaller + L"D:P(A;CI;FA;;;" + kTrustedInstaller +
         L")(A;OICIIO;GA;;;CO)(A;;0x1301bf;;;SY)(A;;0x1301bf;;;BA)(A;;0x1200a9;;;BU)",
     true},
    {"OwnedByAdministratorsReadByUsers", L"O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", true},
    {"OwnedBySystemWithOwnerRights", L"O:SYD:(A;;FA;;;SY)(A;;FA;;;OW)(A;;FR;;;WD)", true},
    {"DenyEntriesTakeNothingAway", L"O:BAD:(D;;FA;;;WD)(A;;FA;;;BA)", true},
    {"OwnedByAUser", L"O:" + kSomeUser + L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},
    {"UsersMayAddFilesAsUnderProgramData",
     L"O:SYD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;CI;0x6;;;BU)", false},
    {"EveryoneFullControl", L"O:BAD:(A;;FA;;;WD)", false},
    {"AuthenticatedUsersModify", L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;AU)", false},
    {"OneUserMayWrite", L"O:BAD:(A;;FA;;;BA)(A;;FW;;;" + kSomeUser + L")", false},
    {"UsersMayChangeThePermissions", L"O:BAD:(A;;FA;;;BA)(A;;WD;;;BU)", false},
    {"UsersMayDeleteFiles", L"O:BAD:(A;;FA;;;BA)(A;;0x40;;;BU)", false},
    {"WithoutADacl", L"O:BA", false},
};

class AdministrationOnly : public testing::TestWithParam<DescriptorCase> {};

TEST_P(AdministrationOnly, IsTheOwnerAndTheOnlyOneWhoMayChangeIt)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(GetParam().Sddl.c_str(), SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    EXPECT_EQ(qorvel_dll::OnlyAdministratorsCanChange(descriptor), GetParam().OnlyAdministration);
    LocalFree(descriptor);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, AdministrationOnly, testing::ValuesIn(kDescriptorCases),
                         [](const auto& info) { return info.param.Name; });

// Built by hand: Wine reads NO_ACCESS_CONTROL in SDDL as an empty DACL instead of a null one.
TEST(TrustedPlace, ANullDaclLetsEveryoneChangeIt)
{
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    SetSecurityDescriptorOwner(&descriptor, administrators, FALSE);
    SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);

    EXPECT_FALSE(qorvel_dll::OnlyAdministratorsCanChange(&descriptor));
}

TEST(TrustedPlace, OnlyFoldersOnFixedDrivesOfThisComputerAreLookedAt)
{
    EXPECT_TRUE(qorvel_dll::OnFixedLocalDrive(L"C:\\windows\\system32"));
    EXPECT_FALSE(qorvel_dll::OnFixedLocalDrive(L"\\\\server\\share\\drivers"));
    EXPECT_FALSE(qorvel_dll::OnFixedLocalDrive(L"\\\\?\\UNC\\server\\share\\drivers"));
    EXPECT_FALSE(qorvel_dll::OnFixedLocalDrive(L"drivers"));
    EXPECT_FALSE(qorvel_dll::OnFixedLocalDrive(L"C:drivers"));
}

} // namespace
