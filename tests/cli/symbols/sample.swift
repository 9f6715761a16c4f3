// Temperatures and their conversions.
import Foundation

enum Scale {
    case celsius, fahrenheit
}

protocol Convertible {
    func converted(to scale: Scale) -> Self
}

struct Temperature: Convertible {
    var value: Double
    var scale: Scale

    init(celsius: Double) {
        value = celsius
        scale = .celsius
    }

    func converted(to scale: Scale) -> Temperature {
        guard scale != self.scale else { return self }
        let value = scale == .fahrenheit ? self.value * 9 / 5 + 32 : (self.value - 32) * 5 / 9
        return Temperature(value: value, scale: scale)
    }
}

extension Temperature: CustomStringConvertible {
    var description: String { String(format: "%.1f°", value) }
}

class Thermometer {
    private(set) var readings: [Temperature] = []

    func record(_ reading: Temperature) {
        readings.append(reading)
    }
}

func average(of readings: [Temperature]) -> Double {
    readings.map(\.value).reduce(0, +) / Double(readings.count)
}
