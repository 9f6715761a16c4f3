"""Reading and summing a small ledger."""
import csv
from dataclasses import dataclass


@dataclass
class Entry:
    account: str
    amount: float

    def is_credit(self) -> bool:
        return self.amount > 0


class Ledger:
    def __init__(self, entries=None):
        self.entries = list(entries or [])

    def balance(self, account):
        return sum(e.amount for e in self.entries if e.account == account)

    async def refresh(self, source):
        self.entries = [entry async for entry in source]


def load(path):
    with open(path, newline="") as handle:
        return Ledger(Entry(row[0], float(row[1])) for row in csv.reader(handle))


if __name__ == "__main__":
    print(load("ledger.csv").balance("cash"))
