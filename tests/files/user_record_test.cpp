#include "files/user_record.h"

#include <gtest/gtest.h>

namespace ratiomon {
namespace {

TEST(UserRecordTest, Placeholder) { EXPECT_EQ(RecordLength, 1170u); }

}  // namespace
}  // namespace ratiomon
