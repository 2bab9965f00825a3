"""QR codes for the demo's social pop-ups: a text in byte mode, version 3 (29x29
modules), error correction level M, the mask with the lowest penalty.

modules(text) gives the module rows (True is dark); at most CAPACITY bytes of UTF-8.
"""

SIZE = 29
CAPACITY = 42           # bytes of text: 44 data codewords less the mode and length fields
DATA_CODEWORDS = 44
EC_CODEWORDS = 26
ALIGNMENT_CENTRE = 22
LEVEL_M_BITS = 0        # level M in the format information
FORMAT_GENERATOR = 0x537
FORMAT_MASK = 0x5412


def gf_multiply(a, b):
    """Product in GF(256) modulo x^8 + x^4 + x^3 + x^2 + 1."""
    product = 0
    for bit in range(7, -1, -1):
        product = (product << 1) ^ ((product >> 7) * 0x11D)
        product ^= ((b >> bit) & 1) * a
    return product


def rs_divisor(degree):
    divisor = [0] * (degree - 1) + [1]
    root = 1
    for _ in range(degree):
        for j in range(degree):
            divisor[j] = gf_multiply(divisor[j], root)
            if j + 1 < degree:
                divisor[j] ^= divisor[j + 1]
        root = gf_multiply(root, 2)
    return divisor


def rs_remainder(data, degree):
    divisor = rs_divisor(degree)
    remainder = [0] * degree
    for byte in data:
        factor = byte ^ remainder.pop(0)
        remainder.append(0)
        for i, coefficient in enumerate(divisor):
            remainder[i] ^= gf_multiply(coefficient, factor)
    return remainder


def data_codewords(text):
    payload = text.encode("utf-8")
    if len(payload) > CAPACITY:
        raise ValueError("a QR code of version 3 holds at most %d bytes: %r" % (CAPACITY, text))
    bits = "0100" + format(len(payload), "08b") + "".join(format(b, "08b") for b in payload)
    bits += "0" * min(4, DATA_CODEWORDS * 8 - len(bits))
    bits += "0" * (-len(bits) % 8)
    words = [int(bits[i:i + 8], 2) for i in range(0, len(bits), 8)]
    pad = [0xEC, 0x11]
    words += [pad[i % 2] for i in range(DATA_CODEWORDS - len(words))]
    return words


class Matrix:
    def __init__(self):
        self.dark = [[False] * SIZE for _ in range(SIZE)]
        self.fixed = [[False] * SIZE for _ in range(SIZE)]

    def set_fixed(self, x, y, dark):
        self.dark[y][x] = dark
        self.fixed[y][x] = True

    def draw_function_patterns(self):
        for i in range(SIZE):
            self.set_fixed(6, i, i % 2 == 0)
            self.set_fixed(i, 6, i % 2 == 0)
        for cx, cy in ((3, 3), (SIZE - 4, 3), (3, SIZE - 4)):
            for dy in range(-4, 5):
                for dx in range(-4, 5):
                    if 0 <= cx + dx < SIZE and 0 <= cy + dy < SIZE:
                        self.set_fixed(cx + dx, cy + dy, max(abs(dx), abs(dy)) not in (2, 4))
        for dy in range(-2, 3):
            for dx in range(-2, 3):
                self.set_fixed(ALIGNMENT_CENTRE + dx, ALIGNMENT_CENTRE + dy, max(abs(dx), abs(dy)) != 1)
        self.draw_format(0)

    def draw_format(self, mask):
        bits = (LEVEL_M_BITS << 3) | mask
        remainder = bits
        for _ in range(10):
            remainder = (remainder << 1) ^ ((remainder >> 9) * FORMAT_GENERATOR)
        bits = ((bits << 10) | remainder) ^ FORMAT_MASK

        def bit(i):
            return (bits >> i) & 1 != 0

        for i in range(6):
            self.set_fixed(8, i, bit(i))
        self.set_fixed(8, 7, bit(6))
        self.set_fixed(8, 8, bit(7))
        self.set_fixed(7, 8, bit(8))
        for i in range(9, 15):
            self.set_fixed(14 - i, 8, bit(i))
        for i in range(8):
            self.set_fixed(SIZE - 1 - i, 8, bit(i))
        for i in range(8, 15):
            self.set_fixed(8, SIZE - 15 + i, bit(i))
        self.set_fixed(8, SIZE - 8, True)

    def place(self, codewords):
        count = len(codewords) * 8
        i = 0
        right = SIZE - 1
        while right >= 1:
            if right == 6:
                right = 5
            upward = ((right + 1) & 2) == 0
            for vertical in range(SIZE):
                y = SIZE - 1 - vertical if upward else vertical
                for x in (right, right - 1):
                    if not self.fixed[y][x] and i < count:
                        self.dark[y][x] = (codewords[i >> 3] >> (7 - (i & 7))) & 1 != 0
                        i += 1
            right -= 2

    def masked(self, mask):
        rules = [
            lambda x, y: (x + y) % 2 == 0,
            lambda x, y: y % 2 == 0,
            lambda x, y: x % 3 == 0,
            lambda x, y: (x + y) % 3 == 0,
            lambda x, y: (x // 3 + y // 2) % 2 == 0,
            lambda x, y: x * y % 2 + x * y % 3 == 0,
            lambda x, y: (x * y % 2 + x * y % 3) % 2 == 0,
            lambda x, y: ((x + y) % 2 + x * y % 3) % 2 == 0,
        ]
        result = Matrix()
        result.fixed = self.fixed
        result.dark = [[self.dark[y][x] != (not self.fixed[y][x] and rules[mask](x, y)) for x in range(SIZE)]
                       for y in range(SIZE)]
        result.draw_format(mask)
        return result


def penalty(rows):
    """The standard's four penalty rules: runs, 2x2 blocks, finder look-alikes, balance."""
    lines = ["".join("1" if dark else "0" for dark in row) for row in rows]
    lines += ["".join(line[x] for line in lines[:SIZE]) for x in range(SIZE)]
    score = 0
    for line in lines:
        run = 1
        for a, b in zip(line, line[1:] + "x"):
            if a == b:
                run += 1
                continue
            if run >= 5:
                score += run - 2
            run = 1
        score += 40 * sum(line.count(pattern) for pattern in ("10111010000", "00001011101"))
    for y in range(SIZE - 1):
        for x in range(SIZE - 1):
            if rows[y][x] == rows[y][x + 1] == rows[y + 1][x] == rows[y + 1][x + 1]:
                score += 3
    dark = sum(row.count(True) for row in rows)
    score += 10 * (abs(dark * 20 - SIZE * SIZE * 10) // (SIZE * SIZE))
    return score


def modules(text):
    data = data_codewords(text)
    matrix = Matrix()
    matrix.draw_function_patterns()
    matrix.place(data + rs_remainder(data, EC_CODEWORDS))
    candidates = [matrix.masked(mask) for mask in range(8)]
    return min(candidates, key=lambda candidate: penalty(candidate.dark)).dark
