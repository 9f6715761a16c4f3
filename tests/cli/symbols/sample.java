package org.example.library;

import java.util.ArrayList;
import java.util.List;

/** The books of a small lending library. */
public class Library {
    private final List<Book> books = new ArrayList<>();

    public record Book(String title, String author) {}

    public interface Catalogue {
        List<Book> search(String text);
    }

    public Library() {
    }

    public void add(Book book) {
        books.add(book);
    }

    public List<Book> byAuthor(String author) {
        List<Book> result = new ArrayList<>();
        for (Book book : books) {
            if (book.author().equals(author)) {
                result.add(book);
            }
        }
        return result;
    }

    private static int count(List<Book> list) {
        return list.size();
    }

    enum Shelf { FICTION, SCIENCE }
}
