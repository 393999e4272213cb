"""The whole conversion written out plainly from the rules, as a yardstick for migrar-medicos.

Reads a register's bytes and returns the load script's bytes. Slow and literal on purpose:
positions count from 1 as the rules count them, and the name rules keep a word table.

It stays beside the C++ reference (tests/reference/reference_rules.cpp) because it reads
the rules in a second language, with none of the C++ copy's habits (bytes that could be
signed, views into buffers, fixed arrays), and because it is held against the installed
program, process and files included, where the C++ one is held against the library.
"""

TAB, LF, CR, SUB = 9, 10, 13, 26
FIELD_LIMIT = 200
PARTICLES = {b"de", b"da", b"do", b"das", b"dos"}
FOLDING = {39: 96, 0xC0: 65, 0xC1: 65, 0xC2: 65, 0xC3: 65, 0xC7: 67, 0xC9: 69, 0xCA: 69, 0xCD: 73,
           0xD3: 79, 0xD4: 79, 0xD5: 79, 0xDA: 85, 0xDC: 85}


def register_lines(data):
    """The lines the run sees, with the line-break, lone-CR and Ctrl-Z rules."""
    lines, i, n = [], 0, len(data)
    while i < n and data[i] != SUB:
        content = bytearray()
        while i < n:
            b = data[i]
            if b == LF or (b == CR and i + 1 < n and data[i + 1] == LF):
                break
            i += 1
            if b == SUB:
                break
            if b != CR:
                content.append(b)
        while i < n and data[i] != SUB:
            i += 1
            if data[i - 1] == LF:
                break
        lines.append(bytes(content))
    return lines


def find_tab(line, p):
    """From position p (from 1): the first TAB's position, or one past the line's end."""
    if p > len(line):
        return p
    while p <= len(line) and line[p - 1] != TAB:
        p += 1
    return p


def field(line, start, stop):
    if start > len(line) or stop <= start:
        return b""
    return line[start - 1:stop - 1][:FIELD_LIMIT]


def split_register_line(line):
    t1 = find_tab(line, 1)
    t2 = find_tab(line, t1 + 2)
    t3 = find_tab(line, t2 + 1)
    return field(line, 1, t1), field(line, t1 + 2, t2), field(line, t2 + 1, t3)


def trim(text):
    start, stop = 0, len(text)
    while start < stop and text[start] <= 32:
        start += 1
    while stop > start and text[stop - 1] <= 32:
        stop -= 1
    return text[start:stop]


def lower(word):
    return bytes(b + 32 if 65 <= b <= 90 else b for b in word)


def upper(word):
    return bytes(b - 32 if 97 <= b <= 122 else b for b in word)


def format_doctor_name(name):
    text = trim(name)
    while b"  " in text:
        text = text.replace(b"  ", b" ")
    if not text:
        return b""
    words = text.split(b" ")
    second_is_particle = False
    for k, word in enumerate(words):
        if lower(word) in PARTICLES:
            words[k] = lower(word)
            second_is_particle = second_is_particle or k == 1
        else:
            words[k] = upper(word[:1]) + lower(word[1:])
    for k in range(2, len(words) - 1):
        if upper(words[k]) in {b"DE", b"DA", b"DAS", b"DO", b"DOS"}:
            words[k] = b""
        elif k == 2 and second_is_particle:
            pass
        elif len(words[k]) >= 2:
            words[k] = words[k][:1] + b"."
    return trim(b"".join(trim(word) + b" " for word in words if word))


def normalise_doctor_name(name):
    for title in (b"DR. ", b"DRA. ", b"RA. "):
        if name.startswith(title):
            name = name[len(title):]
    folded = bytes(FOLDING.get(b, b) for b in name)[:FIELD_LIMIT]
    return format_doctor_name(folded)[:FIELD_LIMIT]


def sql_literal_content(value):
    return value.replace(b"\0", b"").replace(b"'", b"''")


def load_script(data):
    script = bytearray()
    for line in register_lines(data):
        crm, name, status = split_register_line(line)
        if status != b"ATIVO":
            continue
        script += (b"Insert into MEDICOS (CRM, NOME, ESPECIALIDADE) values ('" + sql_literal_content(crm) + b"','"
                   + sql_literal_content(normalise_doctor_name(name)) + b"','Medicina');\r\n")
    return bytes(script + b"Commit work;\r\n")
