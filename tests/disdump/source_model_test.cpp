// The list of what a recovered description does not give back: each
// difference once, in the order found, also across a recovery that is
// tried again from an earlier point.
#include "disdump/source_model.h"

#include <gtest/gtest.h>

namespace {

using disdump::source::Difference;
using disdump::source::DifferenceList;

std::vector<std::string> texts(const std::vector<Difference>& list) {
    std::vector<std::string> t;
    for (const Difference& d : list)
        t.push_back(d.section + "|" + (d.offset ? std::to_string(*d.offset) : "-") + "|" + d.text);
    return t;
}

TEST(DifferenceList, KeepsEachOnceInTheOrderFound) {
    DifferenceList list;
    list.add("lookup table 0", 8, "no condition");
    list.add("lookup table 0", 16, "no condition");
    list.add("lookup table 0", 8, "no condition");  // a shared line looked at again
    list.add("lookup table 1", 8, "no condition");
    list.add("lookup table 0", std::nullopt, "no condition");
    list.add("lookup table 0", 0, "no condition");
    list.add("lookup table 0", 8, "another");
    EXPECT_EQ(texts(list.items()),
              (std::vector<std::string>{"lookup table 0|8|no condition", "lookup table 0|16|no condition",
                                        "lookup table 1|8|no condition", "lookup table 0|-|no condition",
                                        "lookup table 0|0|no condition", "lookup table 0|8|another"}));

    // What is cut off may be found again; what stays is still held once.
    list.truncate(2);
    list.add("lookup table 0", 8, "another");
    list.add("lookup table 0", 16, "no condition");
    EXPECT_EQ(texts(list.items()), (std::vector<std::string>{"lookup table 0|8|no condition",
                                                             "lookup table 0|16|no condition",
                                                             "lookup table 0|8|another"}));
    list.truncate(5);  // beyond the end: nothing changes
    EXPECT_EQ(list.size(), 3u);

    std::vector<Difference> taken = list.take();
    EXPECT_EQ(taken.size(), 3u);
    EXPECT_EQ(list.size(), 0u);
    list.add("lookup table 0", 8, "no condition");
    EXPECT_EQ(list.size(), 1u);
}

}  // namespace
