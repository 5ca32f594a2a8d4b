"""The hardening check reads the calls of every architecture's code: one
listing line of objdump per instruction set, and the lines it must not
count."""

import os
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from hardening_check import calls_to_checks  # noqa: E402

OWN = "0000000000401126 <Work(int)>:"
LIBRARY = "0000000000402000 <std::string::append(char const*)>:"


class CallsOfEveryArchitecture(unittest.TestCase):
    def test_each_instruction_set(self):
        cases = [
            ("amd64", "  401136:\tcall   401030 <__stack_chk_fail>", "stack_chk_fail"),
            ("amd64, a tail call", "  401200:\tjmp    401100 <__memcpy_chk>", "memcpy_chk"),
            ("i386", " 8049186:\tcall   8049050 <__stack_chk_fail_local>", "stack_chk_fail"),
            ("arm64", "  4005d4:\tbl\t400480 <__stack_chk_fail>", "stack_chk_fail"),
            ("armhf", "   10530:\tbl\t10400 <__memset_chk@plt>", "memset_chk"),
            ("ppc64el", "10000750:\tbl      10000600 <__stack_chk_fail+0x8>", "stack_chk_fail"),
            ("s390x", " 1000700:\tbrasl\t%r14,1000540 <__stack_chk_fail>", "stack_chk_fail"),
            ("mips64el", "120000a3c:\tjal\t120000b20 <__snprintf_chk>", "snprintf_chk"),
            ("glibc's own name", "  401136:\tcall   401030 <___memcpy_chk>", "memcpy_chk"),
        ]
        for name, line, called in cases:
            with self.subTest(name):
                self.assertEqual(calls_to_checks(OWN + "\n" + line), {called})

    def test_what_does_not_count(self):
        cases = [
            ("inside the C++ library", LIBRARY + "\n  402010:\tcall   401030 <__stack_chk_fail>"),
            ("before any function", "  401136:\tcall   401030 <__stack_chk_fail>"),
            ("another function", OWN + "\n  401136:\tcall   401030 <memcpy>"),
            ("the guard's value", OWN + "\n  401136:\tmov    0x28(%rip),%rax # 404028 <__stack_chk_guard>"),
        ]
        for name, listing in cases:
            with self.subTest(name):
                self.assertEqual(calls_to_checks(listing), set())


if __name__ == "__main__":
    unittest.main()
