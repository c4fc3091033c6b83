#!/usr/bin/env python3
"""Reference samples for the synthesis tests, computed in 32-bit floats straight from the
sound recipes (every arithmetic result rounded to f32; sin/cos/exp/pow/fmod from the C
library's single-precision functions). Prints the C++ table used by synthesis_test.cpp.
Slow (pure Python): about a minute."""

import ctypes
import struct

_libm = ctypes.CDLL("libm.so.6")
for _name in ("sinf", "cosf", "expf", "floorf"):
    getattr(_libm, _name).restype = ctypes.c_float
    getattr(_libm, _name).argtypes = [ctypes.c_float]
for _name in ("powf", "fmodf"):
    getattr(_libm, _name).restype = ctypes.c_float
    getattr(_libm, _name).argtypes = [ctypes.c_float, ctypes.c_float]


def r32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


class F:
    """A 32-bit float: every operation rounds its exact double result to f32."""
    __slots__ = ("v",)

    def __init__(self, v):
        self.v = r32(v.v if isinstance(v, F) else float(v))

    @staticmethod
    def _of(x):
        return x if isinstance(x, F) else F(x)

    def __add__(self, o): return F(self.v + F._of(o).v)
    def __radd__(self, o): return F(F._of(o).v + self.v)
    def __sub__(self, o): return F(self.v - F._of(o).v)
    def __rsub__(self, o): return F(F._of(o).v - self.v)
    def __mul__(self, o): return F(self.v * F._of(o).v)
    def __rmul__(self, o): return F(F._of(o).v * self.v)
    def __truediv__(self, o): return F(self.v / F._of(o).v)
    def __rtruediv__(self, o): return F(F._of(o).v / self.v)
    def __neg__(self): return F(-self.v)
    def __lt__(self, o): return self.v < F._of(o).v
    def __le__(self, o): return self.v <= F._of(o).v
    def __gt__(self, o): return self.v > F._of(o).v
    def __ge__(self, o): return self.v >= F._of(o).v


def sin(x): return F(_libm.sinf(F._of(x).v))
def cos(x): return F(_libm.cosf(F._of(x).v))
def exp(x): return F(_libm.expf(F._of(x).v))
def pow_(x, y): return F(_libm.powf(F._of(x).v, F._of(y).v))
def fmod(x, y): return F(_libm.fmodf(F._of(x).v, F._of(y).v))
def floor(x): return F(_libm.floorf(F._of(x).v))
def fabs(x): return F(abs(F._of(x).v))
def fmin(a, b): a, b = F._of(a), F._of(b); return a if a.v <= b.v else b
def fmax(a, b): a, b = F._of(a), F._of(b); return a if a.v >= b.v else b
def clamp(x, lo, hi): return fmin(fmax(x, lo), hi)
def smooth(x): x = F._of(x); return x * x * (3 - 2 * x)


TWO_PI = F(6.2831855)
RATE = F(22050)
M64 = (1 << 64) - 1


def t_of(i): return F(i) / RATE
def ang(phase): return TWO_PI * phase


class Gen:
    def __init__(self, seed): self.s = seed & M64

    def draw(self):
        self.s = (self.s * 6364136223846793005 + 1442695040888963407) & M64
        return F(float(self.s >> 32)) * F(2.0 ** -32) * 2 - 1


def saw3(p1, p2, p3):
    return F(0.636619747) * (sin(ang(p1)) - F(0.5) * sin(ang(p2)) + sin(ang(p3)) / 3)


def normalise(buf, target):
    peak = max(abs(s.v) for s in buf)
    gain = F(target) / F(max(peak, r32(1e-6)))
    return [clamp(s * gain, -1, 1) for s in buf]


def overlay(buf, o, length, term):
    j = 0
    while o + j < len(buf):
        tau = t_of(j)
        if tau > F(length):
            break
        buf[o + j] = buf[o + j] + term(tau)
        j += 1


def laser_shot():
    g = Gen(0xB1A57E1200000001)
    p = F(0)
    out = []
    for i in range(1984):
        t = t_of(i)
        f = F(1800) * pow_(F(0.22222222), t / F(0.09))
        p = p + f / RATE
        tone = F(0.85) * sin(ang(p))
        noise = F(0.15) * g.draw()
        out.append(exp(F(-26) * t) * (tone + noise))
    return out


def build_tick():
    out = []
    for i in range(3087):
        t = t_of(i)
        s = F(0)
        if t <= F(0.05):
            s = s + F(0.75) * sin(ang(F(320) * t)) * exp(F(-60) * t)
        u = t - F(0.065)
        if u >= 0 and u <= F(0.05):
            s = s + F(0.65) * sin(ang(F(280) * u)) * exp(F(-60) * u)
        s = s + F(0.18) * sin(ang(F(90) * t)) * (F(0.5) * exp(F(-8) * t) + F(0.12))
        out.append(s)
    return out


def gate_open():
    g = Gen(0x6A7E5E1200000011)
    a, b = F(0.979075789), F(0.299660206)
    h = xp = l = p1 = p2 = F(0)
    out = []
    for i in range(18081):
        t = t_of(i)
        a_env = fmin(t / F(0.045), 1)
        gl = fmin((t / F(0.82)) / F(0.76), 1)
        f = F(78) + F(72) * smooth(gl)
        p1 = p1 + f / RATE
        p2 = p2 + F(2.07) * f / RATE
        tone = (F(0.56) + F(0.44) * fabs(sin(ang(F(18.5) * t)))) * \
            (F(0.74) * sin(ang(p1)) + F(0.26) * sin(ang(p2))) * F(0.39)
        x1 = g.draw()
        h = a * (h + x1 - xp)
        l1 = l + b * (h - l)
        if t >= F(0.57) and t <= F(0.75):
            S = clamp((t - F(0.57)) / F(0.18), 0, 1)
            x2 = g.draw()
            h = a * (h + x2 - x1)
            l2 = l1 + b * (h - l1)
            burst = smooth(clamp(5 * S, 0, 1)) * (1 - S) * l2 * F(0.46)
            xp, l = x2, l2
        else:
            burst = F(0)
            xp, l = x1, l1
        r = clamp((F(0.82) - t) / F(0.13), 0, 1)
        out.append((F(0.28) * l1 + tone + burst) * smooth(r) * smooth(a_env))
    for o, fr, amp in ((6835, 420, 0.38), (15876, 255, 0.72)):
        overlay(out, o, 0.085, lambda tau, fr=F(fr), amp=F(amp):
                amp * exp(F(-46) * tau) * (sin(ang(fr * tau)) + F(0.42) * sin(ang(F(1.73) * fr * tau))))
    return normalise(out, 0.78)


def metal_load():
    g = Gen(0x10AD5E1200000012)
    a, b = F(0.951211154), F(0.4503088)
    h = xp = l = p = F(0)
    out = []
    for i in range(28664):
        t = t_of(i)
        c = fmin(t / F(1.3), 1)
        p = p + (F(128) + F(42) * smooth(c)) / RATE
        tone = (sin(ang(p)) + F(0.24) * sin(ang(3 * p))) * \
            (F(0.66) + F(0.34) * fabs(sin(ang(F(11) * t)))) * F(0.24)
        x = g.draw()
        h = a * (h + x - xp)
        xp = x
        l = l + b * (h - l)
        env = smooth(fmin(t / F(0.055), 1)) * smooth(clamp((F(1.3) - t) / F(0.16), 0, 1))
        out.append((F(0.22) * l + tone) * env)
    for o, fr, amp in ((4410, 690, 0.5), (11686, 610, 0.46), (18963, 545, 0.44), (24696, 330, 0.68)):
        overlay(out, o, 0.075, lambda tau, fr=F(fr), amp=F(amp):
                amp * smooth(fmin(tau / F(0.0025), 1)) * exp(F(-58) * tau) *
                (sin(ang(fr * tau)) + F(0.3) * sin(ang(F(2.31) * fr * tau))))
    return normalise(out, 0.72)


def regolith_unload():
    W, R = Gen(0xD09A5E1200000014), Gen(0xD09A5E1200000013)
    a, b = F(0.973643064), F(0.375104189)
    h = xp = l = p = s = F(0)
    out = []
    for i in range(31311):
        t = t_of(i)
        p = p + (F(72) + F(9) * sin(F(3.14159265) * t / F(1.42))) / RATE
        s = s + F(0.00964158773) * (W.draw() - s)
        level = clamp(F(1.8) * s + F(0.55), F(0.18), 1)
        x = R.draw()
        h = a * (h + x - xp)
        xp = x
        l = l + b * (h - l)
        env = smooth(fmin(t / F(0.075), 1)) * smooth(clamp((F(1.42) - t) / F(0.22), 0, 1))
        out.append((F(0.58) * level * l + F(0.12) * sin(ang(p)) * (F(0.62) + F(0.38) * sin(ang(F(7) * t)))) * env)
    for o, fr, amp in ((6174, 170, 0.3), (14112, 145, 0.25), (22491, 125, 0.22)):
        overlay(out, o, 0.11, lambda tau, fr=F(fr), amp=F(amp):
                amp * smooth(fmin(tau / F(0.006), 1)) * exp(F(-34) * tau) * sin(ang(fr * tau)))
    return normalise(out, 0.68)


def bump(v):
    if not (v > 0 and v < 1):
        return F(0)
    return F(6.5) * pow_(v, F(1.4)) * pow_(1 - v, F(2.2))


def footstep():
    out = [F(0)] * 6394
    p1 = p2 = p3 = F(0)
    for i in range(1323):
        t = t_of(i)
        a = t / F(0.06)
        f = F(150) + F(40) * a
        p1 = p1 + f / RATE
        p2 = p2 + 2 * f / RATE
        p3 = p3 + 3 * f / RATE
        out[i] = F(0.36) * saw3(p1, p2, p3) * (F(0.5) + F(0.5) * sin(ang(F(55) * t))) * smooth(fmin(a, 1))
    C, V = Gen(0x57E9401C00000002), Gen(0x57E9401C00000005)
    h = xp = l = m = F(0)
    crunch = []
    for k in range(5071):
        u = t_of(k) / F(0.229977325)
        x = C.draw()
        h = F(0.977711976) * (h + x - xp)
        xp = x
        l = l + F(0.328963935) * (h - l)
        shape = bump(u) + F(0.45) * bump(F(2.2) * (u - F(0.42)))
        y = V.draw()
        m = m + F(0.00681549311) * ((2 * y - 1) - m)
        level = clamp(F(2.28) * m + F(0.62), F(0.25), 1)
        crunch.append(level * shape * l)
    peak = max(abs(c.v) for c in crunch)
    gain = F(0.6) / F(max(peak, r32(1e-6)))
    for k, c in enumerate(crunch):
        out[1323 + k] = out[1323 + k] + c * gain
    return [clamp(s, -1, 1) for s in out]


def wind(last):
    L, H = Gen(0x076F218E896976ED), Gen(0x1D3A2B7F00000004)
    w = {}
    body = hiss = F(0)
    out = []
    for i in range(last + 1):
        t = t_of(i)
        if t < F(14.1167603):
            e = F(0.1)
        elif t < F(17.0761051):
            e = F(0.1) + F(0.9) * smooth(clamp((t - F(14.1167603)) / F(2.95934463), 0, 1))
        else:
            e = F(0.1) + F(0.9) * (1 - smooth(clamp((t - F(14.1167603) - F(2.95934463)) / F(2.92389512), 0, 1)))
        w1 = L.draw()
        for d in (2, 4, 8, 16, 32):
            if i % d == 0:
                w[d] = L.draw()
        avg = (w1 + w[2] + w[4] + w[8] + w[16] + w[32]) / 6
        body = body + F(0.0553967953) * (avg - body)
        hiss = hiss + F(0.347815394) * (H.draw() - hiss)
        out.append(clamp(F(1.3) * e * body + F(0.3) * fmax((e - F(0.1)) / F(0.9), 0) * hiss, -1, 1))
    return out


CHORDS = ((110, 164.813995), (87.3069992, 130.813004), (65.4059982, 97.9990005), (97.9990005, 146.832001))


def music_at(i):
    t = t_of(i)
    seg = int(fmin(floor(t / F(12)), 3).v)
    u = fmod(t, F(12))
    if u < 3:
        fade = smooth(u / 3)
    elif u <= 9:
        fade = F(1)
    else:
        fade = smooth(fmax((12 - u) / 3, 0))
    f1, f2 = F(CHORDS[seg][0]), F(CHORDS[seg][1])
    return fade * (F(0.44) * sin(ang(f1 * t)) + F(0.28) * sin(ang(f2 * t)) +
                   F(0.16) * sin(ang(2 * f1 * t)) + F(0.1) * sin(ang(2 * f2 * t)))


def hum(seed, n, noise_gain, saw_gain, clip):
    g = Gen(seed)
    p1 = p2 = p3 = l = F(0)
    out = []
    for i in range(n):
        t = t_of(i)
        f = F(150) + F(20) * sin(ang(F(8) * t))
        p1 = p1 + f / RATE
        p2 = p2 + 2 * f / RATE
        p3 = p3 + 3 * f / RATE
        l = l + F(0.289610624) * (g.draw() - l)
        s = F(noise_gain) * l + F(saw_gain) * saw3(p1, p2, p3)
        out.append(clamp(s, -1, 1) if clip else s)
    return out


def motors():
    return hum(0x6D070E0500000006, 44100, 0.1, 0.45, True)


def crowd():
    out = hum(0x6D070E0500000007, 88200, 0.08, 0.28, False)
    G = Gen(0x9C4E2A1100000008)
    for g in range(50):
        r0, r1, r2 = G.draw(), G.draw(), G.draw()
        start = int(((r0 + 1) * F(0.5) * F(3.83125) * RATE).v)
        k = 1 + F(0.2) * r1
        q = F(0.6) + F(0.4) * (r2 + 1) * F(0.5)
        n = int((F(0.095) / k * RATE).v)
        c = 1 - exp(-(TWO_PI * F(350) * k) / RATE)
        rc = 1 / (TWO_PI * F(80) * k)
        a = rc / (rc + F(4.53514731e-5))
        gen = Gen(((g * 0x9E3779B97F4A7C15) & M64) ^ 0xA000000000000000)
        h = xp = l = F(0)
        for j in range(n):
            if start + j >= 88200:
                break
            tau = t_of(j) * k
            x = gen.draw()
            h = a * (h + x - xp)
            xp = x
            l = l + c * (h - l)
            out[start + j] = out[start + j] + exp(F(-42) * tau) * smooth(clamp(tau / F(0.005), 0, 1)) * l * q * F(0.6)
    return [clamp(s, -1, 1) for s in out]


def hopper_at(i):
    t = t_of(i)
    tonal = F(0.34) * sin(F(295.309723) * t) + F(0.15) * sin(F(590.619446) * t) + \
        F(0.08) * sin(F(885.929138) * t) + F(0.12) * sin(F(709.999939) * t) + F(0.07) * sin(F(1325.7522) * t)
    whine = F(0.055) * cos(F(2708.05298) * t) + F(0.045) * cos(F(4253.7168) * t) + \
        F(0.035) * cos(F(5774.24756) * t) + F(0.025) * cos(F(7772.30029) * t)
    return clamp((F(0.82) + F(0.18) * sin(F(18.849556) * t)) * tonal + whine, -1, 1)


PICKS = {
    "laser_shot": (laser_shot, (0, 1, 100, 991, 1983)),
    "build_tick": (build_tick, (0, 37, 1102, 1433, 1434, 1500, 2540, 3086)),
    "gate_open": (gate_open, (0, 500, 6840, 12570, 13000, 15880, 17500, 18080)),
    "metal_load": (metal_load, (0, 1000, 4411, 11700, 20000, 24700, 28663)),
    "regolith_unload": (regolith_unload, (0, 2000, 6200, 15655, 22500, 31310)),
    "footstep": (footstep, (0, 1, 661, 1322, 1323, 2000, 4000, 6393)),
    "motors": (motors, (0, 1, 11025, 30000, 44099)),
    "crowd": (crowd, (0, 5000, 40000, 70000, 88199)),
}
WIND_PICKS = (0, 1, 31, 32, 100000, 311274, 340000, 372000, 420000)
MUSIC_PICKS = (0, 1, 22050, 66150, 200000, 264600, 500000, 800000, 1058399)
HOPPER_PICKS = (0, 1, 1000, 22050, 44099)


def literal(x):
    text = "%.9g" % x
    if not any(ch in text for ch in ".e"):
        text += ".0"
    return text + "f"


def emit(name, values):
    rows = ", ".join("{%d, %s}" % (i, literal(v.v)) for i, v in values)
    print("    {\"%s\", {%s}}," % (name, rows))


def main():
    for name, (fn, idx) in PICKS.items():
        buf = fn()
        emit(name, [(i, buf[i]) for i in idx])
    w = wind(max(WIND_PICKS))
    emit("wind", [(i, w[i]) for i in WIND_PICKS])
    emit("music", [(i, music_at(i)) for i in MUSIC_PICKS])
    emit("hopper_engine", [(i, hopper_at(i)) for i in HOPPER_PICKS])


if __name__ == "__main__":
    main()
